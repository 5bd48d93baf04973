// Reading a plain event type: its steps, one element read each, in order.
#include <cstring>

#include "codec/en_types.h"
#include "core/call_frame.h"

namespace {

// The typed store relies on the buffer being aligned as a record, so at must be a properly aligned
// field offset of the type's record.
template <class T> void put(en_state &s, uint16_t at, T v)
{
    *reinterpret_cast<T *>(s.buf + at) = v;
}

// Turns the step's offset rows into the pointer rows en_list takes, each aimed at buf + at; the
// zeroed array supplies the kind-0 end row after the last copied one.
void run_list(en_state &s, const en_step &st)
{
    list_row rows[EN_LIST_MAX + 1] = {};
    int n = 0;
    for (const en_list_row *r = st.rows; r->kind != 0; ++r, ++n) {
        if (n == EN_LIST_MAX)
            unwind(C_SYSER);  // a table longer than its rows: never built so
        rows[n] = list_row{r->item, s.buf + r->at, r->kind};
    }
    en_list(s, st.id, rows);
}

} // namespace

// Each step searches forward from the cursor and moves past what it takes, so the order of the
// steps must follow the order of the elements on the wire.
void en_run(en_state &s, const en_step *steps)
{
    for (const en_step *st = steps; st->id != 0; ++st) {
        switch (st->op) {
        case EN_IE:
            en_read(s, st->id, st->required, s.buf + st->at);
            break;
        case EN_INT:
            put<int32_t>(s, st->at, en_value(s, st->id, st->code, st->required).value);
            break;
        case EN_TEXT:
            put<char *>(s, st->at, en_value(s, st->id, st->code, st->required).text);
            break;
        case EN_WORD:
            put<ie_value>(s, st->at, en_value(s, st->id, st->code, st->required));
            break;
        case EN_LIST:
            run_list(s, *st);
            break;
        // Only the digit pointer is kept; the rest of the number layout is dropped with the local.
        case EN_DIGITS: {
            ie_number n{};
            en_read(s, st->id, st->required, &n);
            put<char *>(s, st->at, n.digits);
            break;
        }
        }
    }
}
