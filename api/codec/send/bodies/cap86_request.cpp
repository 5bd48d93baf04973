/*
 * Encodes capability 86 once its status and record length are checked, then writes the text behind
 * the locking shift and ends with a flag element.
 */
#include "codec/send/bodies/cap86_request.h"

#include "codec/send/bodies/required_text.h"
#include "codec/wire/element_forms.h"
#include "codec/wire/element_ids.h"
#include "core/call_frame.h"
#include "ubix.h"

void encode_cap86(send_job &job)
{
    const auto *r = reinterpret_cast<const cap86_record *>(job.rec);
    if (r->status != 200)
        unwind(C_BADVALUE);
    if (job.len < sizeof(cap86_record))
        unwind(C_BADLNG);
    required_filled_text(r->text);
    put_locking_shift(job.dp);
    put_text_item(job.dp, 0x81, r->text);
    put_flag_element(job.dp, IE_INTEGER, 0xA5);
}
