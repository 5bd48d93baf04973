/*
 * Every event type decodes through this frame: en_begin writes event_kind and places the heap
 * behind the fixed part, each read moves the cursor forward and grows the heap toward buf_end, and
 * en_result measures what was used.
 */
#include "codec/en_report.h"

#include "core/call_frame.h"

void en_begin(en_state &s, int32_t kind, std::size_t fixed)
{
    const auto room = static_cast<std::size_t>(s.buf_end - s.buf);
    // event_kind is written as soon as its four octets fit, before the fixed part is checked, so a
    // too-short buffer still carries the kind when C_BADLNG unwinds.
    if (room < offsetof(event_report, event_kind) + sizeof(int32_t))
        unwind(C_BADLNG);
    en_record<event_report>(s)->event_kind = kind;
    if (room < fixed)
        unwind(C_BADLNG);
    s.heap = s.buf + fixed;
}

void en_read(en_state &s, int id, bool required, void *out)
{
    if (read_ie(id, required ? 0 : IE_OPTIONAL, &s.cur, s.data_end, out, &s.heap, s.buf_end) != 0)
        unwind(C_BADPMATCH);
}

ie_value en_value(en_state &s, int id, int code, bool required)
{
    ie_value v{};
    int32_t got = 0;
    // 0x46 is read through its own code-value layout; every other id is read as an item.
    if (id == 0x46) {
        ie_code_value cv{};
        en_read(s, id, required, &cv);
        got = cv.code;
        v.value = cv.value;
    } else {
        ie_item it{};
        en_read(s, id, required, &it);
        got = it.code;
        v = it.value;
    }
    if (required && got != code)
        unwind(C_BADPMATCH);
    return v;
}

void en_list(en_state &s, int id, const list_row *rows)
{
    if (read_ie_list(id, rows, &s.cur, s.data_end, &s.heap, s.buf_end) != 0)
        unwind(C_BADPMATCH);
}

int en_result(const en_state &s)
{
    return static_cast<int>(s.heap - s.buf);
}
