/*
 * Decodes the three switch requests that carry contents, each entry point handing its own reader
 * to guarded_decode. Every reader puts its record at the buffer's start, starts the heap right
 * behind it with frame_begin, reads the elements in wire order and returns frame_result as the
 * record's length. The capability-70 reader uses the shared code-entry body; the capability-81
 * reader gathers its deciding items in scratch and builds the choice after its last element.
 */
#include "codec/receive/switch_requests/switch_requests.h"

#include "codec/receive/guarded_decode.h"
#include "codec/receive/shared_bodies.h"
#include "codec/wire/element_ids.h"

namespace {

// Each element is searched from where the last one was found, so the order
// of the reads is the order the switch sends them in.
int rt_req(decode_frame &f)
{
    auto *r = frame_record<rt_req_record>(f);
    frame_begin(f, sizeof *r);
    frame_read(f, IE_CALL_ID, OPTIONAL, &r->call_id);
    frame_read(f, IE_CALLING_NUMBER, OPTIONAL, &r->number6c);
    frame_read(f, IE_CALLED_NUMBER, REQUIRED, &r->number70);
    frame_read(f, IE_REDIRECTING_NUMBER, OPTIONAL, &r->number74);
    frame_read(f, IE_USER_USER, OPTIONAL, &r->data7e);
    frame_read(f, IE_OCTET_RUN, OPTIONAL, &r->run01);
    frame_read(f, IE_PREFIXED_TEXT, OPTIONAL, &r->prefixed);
    frame_read(f, IE_TWO_TEXTS, OPTIONAL, &r->texts);
    frame_read(f, IE_OCTET, OPTIONAL, &r->octet48);
    r->item12_text = frame_value(f, IE_ITEM, 12, REQUIRED).text;
    frame_read(f, IE_DISPLAY, OPTIONAL, &r->display);
    // A null display text leaves display_wide null and the heap unchanged; a copy that does not
    // fit unwinds C_BADLNG.
    wide_display_copy(f, r->display.text, &r->display_wide);
    frame_read(f, IE_OCTET_RUN_7C, OPTIONAL, &r->run7c);
    return frame_result(f);
}

int cap70(decode_frame &f)
{
    auto *r = frame_record<cap70_record>(f);
    frame_begin(f, sizeof *r);
    read_code_entry_body(f, &r->body);
    return frame_result(f);
}

int cap81(decode_frame &f)
{
    auto *r = frame_record<cap81_record>(f);
    frame_begin(f, sizeof *r);
    frame_read(f, IE_CALL_ID, REQUIRED, &r->body.call_id);
    frame_read(f, IE_USER_USER, OPTIONAL, &r->data7e);
    // Holds items 1, 40, 46 and 54 to 56 only until the choice is built; none of them lands in the
    // record.
    item_choice_scratch sc;
    read_item_choice_rows(f, &r->body, sc);
    frame_read(f, IE_USER_DATA, OPTIONAL, &r->data57);
    frame_read(f, IE_OCTET_RUN_7C, OPTIONAL, &r->run7c);
    // Runs after the trailing elements are read, so a missing item 12, 40, 55 or 56 unwinds
    // C_BADPMATCH only once the whole message is consumed.
    apply_item_choice(&r->body, sc);
    return frame_result(f);
}

} // namespace

int rcv_rt_req(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end)
{
    return guarded_decode(c, buf, buf_end, data, data_end, rt_req);
}

int rcv_cap70(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end)
{
    return guarded_decode(c, buf, buf_end, data, data_end, cap70);
}

int rcv_cap81(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end)
{
    return guarded_decode(c, buf, buf_end, data, data_end, cap81);
}
