#include "codec/send/bodies/event_request_body.h"

#include "codec/send/bodies/request_steps.h"
#include "codec/wire/element_forms.h"
#include "core/call_frame.h"
#include "ubix.h"

namespace {

// The item octet of each selector.
constexpr rq_choice en_items[] = {{1, 0x81}, {2, 0x8C}, {3, 0x89}, {0, 0}};

} // namespace

// The text is read only once the buffer is known to hold it: the row's
// minimum covers the selector alone.
void encode_en_req(send_job &job)
{
    put_locking_shift(job.dp);
    const uint8_t item = rq_choose(en_items, request_as<en_req_record>(job).selector);
    if (item == 0)
        unwind(C_BADPMATCH);
    if (job.len < sizeof(en_req_record))
        unwind(C_BADLNG);
    const char *text = request_as<en_req_record>(job).text;
    if (text == nullptr)
        unwind(C_BADPMATCH);
    put_text_item(job.dp, item, text);
}
