#include "codec/send/bodies/call_id_request_body.h"

#include <cstddef>

#include "codec/send/bodies/request_steps.h"
#include "ubix.h"

namespace {

// The model of a body written as steps: one step per element or check, in
// wire order, each naming its field by offsetof, ended by rq_end(). A count
// of 0 writes nothing, so the data part may stay without content.
constexpr rq_step call_id_steps[] = {
    rq_call_id(offsetof(call_id_request_record, call_id)),
    rq_end(),
};
static_assert(offsetof(cap59_record, call_id) == offsetof(call_id_request_record, call_id));

} // namespace

void encode_call_id_request(send_job &job)
{
    rq_run(job, call_id_steps);
}
