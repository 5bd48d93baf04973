/*
 * Decodes the positive acknowledgement of capability 85 and reads the status element both of its
 * acknowledgements carry. cap85_conf does not read the status itself; it checks the status already
 * in the record, which rcv_status_ie supplied before the decoder runs.
 */
#include "codec/receive/acks/cap85_acks.h"

#include "codec/receive/guarded_decode.h"
#include "codec/wire/element_ids.h"
#include "core/call_frame.h"

namespace {

constexpr int32_t STATUS_OK = 200;
constexpr int32_t STATUS_OK_ON_WIRE = 37;
constexpr int ITEM_VALUE = 48;

int cap85_conf(decode_frame &f)
{
    auto *r = frame_record<cap85_conf_record>(f);
    // The check comes before frame_begin, so a status other than 200 unwinds C_BADPMATCH before
    // the heap is started or any element is read.
    if (r->status != STATUS_OK)
        unwind(C_BADPMATCH);
    frame_begin(f, sizeof *r);
    r->item48 = frame_value(f, IE_ITEM, ITEM_VALUE, REQUIRED).value;
    return sizeof *r;
}

} // namespace

int32_t rcv_status_ie(const uint8_t *data, const uint8_t *data_end)
{
    const uint8_t *cur = skip_to_ies(data, data_end);
    ie_word v{};
    uint8_t *no_heap = nullptr;
    if (read_ie(IE_INTEGER, IE_OPTIONAL, &cur, data_end, &v, &no_heap, nullptr) != 0)
        return UBIX_ABSENT;
    return v.value == STATUS_OK_ON_WIRE ? STATUS_OK : UBIX_ABSENT;
}

int rcv_cap85_conf(const cluster *, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end)
{
    return guarded_decode(nullptr, buf, buf_end, data, data_end, cap85_conf);
}
