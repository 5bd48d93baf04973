// Reading a plain event type: its steps, one element read each, in order.
#include "codec/receive/events/plain_events.h"

#include "codec/wire/record_fields.h"
#include "core/call_frame.h"

namespace {

// Copies the step's rows up to the one of kind 0, resolving each field offset against the record
// buffer; the zeroed row left after the last copy ends the array, as en_type14's list does.
void run_list(decode_frame &f, const en_step &st)
{
    list_row rows[EN_LIST_MAX + 1] = {};
    int n = 0;
    for (const en_list_row *r = st.rows; r->kind != 0; ++r, ++n) {
        // Checking before the copy keeps at most EN_LIST_MAX rows, so the last zeroed slot stays
        // free.
        if (n == EN_LIST_MAX)
            unwind(C_SYSER);  // a table longer than its rows: never built so
        rows[n] = list_row{r->item, f.buf + r->at, r->kind};
    }
    frame_list(f, st.id, rows);
}

} // namespace

void en_run(decode_frame &f, const en_step *steps)
{
    // The steps are read in table order, which has to be the element order on the wire.
    for (const en_step *st = steps; st->id != 0; ++st) {
        switch (st->op) {
        case EN_IE:
            frame_read(f, st->id, st->required, f.buf + st->at);
            break;
        case EN_INT:
            put_field<int32_t>(f.buf, st->at, frame_value(f, st->id, st->code, st->required).value);
            break;
        case EN_TEXT:
            put_field<char *>(f.buf, st->at, frame_value(f, st->id, st->code, st->required).text);
            break;
        case EN_WORD:
            put_field<ie_value>(f.buf, st->at, frame_value(f, st->id, st->code, st->required));
            break;
        case EN_LIST:
            run_list(f, *st);
            break;
        // Only the digit pointer lands in the record; the rest of the number layout is dropped.
        case EN_DIGITS: {
            ie_number n{};
            frame_read(f, st->id, st->required, &n);
            put_field<char *>(f.buf, st->at, n.digits);
            break;
        }
        }
    }
}
