#include "codec/send/bodies/service_request_body.h"

#include <cmath>
#include <cstdio>

#include "codec/send/bodies/request_steps.h"
#include "codec/wire/element_builders.h"
#include "codec/wire/element_forms.h"
#include "codec/wire/element_ids.h"
#include "core/call_frame.h"
#include "core/registry.h"
#include "platform/api_lock.h"
#include "ubix.h"

namespace {

constexpr int32_t ITEM_AMOUNT = 31;
constexpr int32_t ITEM_TEXT = 39;
constexpr int32_t ITEM_LINK = 40;
constexpr int32_t ITEM_NUMBER = 131;

constexpr int32_t KIND_NO_AMOUNT = 24;
constexpr float AMOUNT_MAX = 999.99f;
constexpr int AMOUNT_DIGITS = 5;

constexpr rq_choice text_flags[] = {{1, 0x81}, {2, 0x82}, {3, 0x84}, {4, 0x88}, {0, 0}};

void encode_number(send_job &job)
{
    if (job.len < sizeof(sv_req131_record))
        unwind(C_BADLNG);
    const auto &r = request_as<sv_req131_record>(job);
    if (r.number == nullptr)
        unwind(C_BADPMATCH);
    put_number_element(job.dp, IE_CALLED_NUMBER, r.number);
    put_locking_shift(job.dp);
    put_flag_element(job.dp, IE_INTEGER, 0x83);
    put_two_octet_element(job.dp, IE_CODE_OCTET, 0x82, (r.value & 0xFF) | 0x80);
}

// The amount in hundredths as five digits. The range is tested on the
// value as given, before any conversion, so that no value that is not a
// number and no value too large for the digits is ever converted.
void put_amount(uint8_t *dp, int32_t kind, float amount)
{
    if (!std::isfinite(amount) || !(amount >= 0.0f && amount <= AMOUNT_MAX))
        unwind(C_BADVALUE);
    const int hundredths = static_cast<int>(static_cast<double>(amount) * 100.00005);
    char digits[AMOUNT_DIGITS + 1];  // 0 to 99999 after the range test
    std::snprintf(digits, sizeof digits, "%05d", hundredths);
    put_element_bc(dp, IE_AMOUNT, (kind & 0xFF) | 0x80, 0x82, AMOUNT_DIGITS, digits);
}

void encode_amount(send_job &job)
{
    if (job.len < sizeof(sv_req31_record))
        unwind(C_BADLNG);
    const auto &r = request_as<sv_req31_record>(job);
    put_call_id_element(job.dp, r.call_id.octets, r.call_id.count);
    put_locking_shift(job.dp);
    put_flag_element(job.dp, IE_INTEGER, 0x9F);
    if (r.kind == KIND_NO_AMOUNT)
        put_element_bc(job.dp, IE_AMOUNT, 0x98, 0x82, 0, nullptr);
    else
        put_amount(job.dp, r.kind, r.amount);
}

void encode_text(send_job &job)
{
    const auto &r = request_as<sv_req39_record>(job);
    put_locking_shift(job.dp);
    if (r.text == nullptr || r.text[0] == '\0')
        unwind(C_BADPMATCH);
    put_text_item(job.dp, 0x83, r.text);
    put_flag_element(job.dp, IE_INTEGER, 0xA7);
    const uint8_t flag = rq_choose(text_flags, r.selector);
    if (flag == 0)
        unwind(C_BADPMATCH);
    put_two_octet_element(job.dp, IE_CODE_OCTET, 0xA1, flag);
}

// The aseid of the association named by sao_id when capability 36 opened
// it; read under api_lock so that a receive that ends it cannot free it
// between the lookup and the read.
int32_t linked_aseid(fd_record *d, int32_t sao_id)
{
    api_guard lock(api_lock());
    const cluster *other = find_appcl(d, sao_id);
    if (other == nullptr || other->pending != PENDING_CAP36_CONFIRMED)
        unwind(C_BADVALUE);
    return other->aseid;
}

void encode_link(send_job &job)
{
    const auto &r = request_as<sv_req40_record>(job);
    if (r.value != 0 && r.value != 16)
        unwind(C_BADVALUE);
    const int32_t aseid = linked_aseid(job.d, r.other_sao_id);
    put_locking_shift(job.dp);
    put_int_item(job.dp, 0xBC, static_cast<uint32_t>(aseid));
    put_flag_element(job.dp, IE_INTEGER, 0xA8);
    put_two_octet_element(job.dp, IE_CODE_OCTET, 0xA2, (r.value & 0xFF) | 0x80);
}

} // namespace

void encode_sv_req(send_job &job)
{
    switch (request_as<sv_req40_record>(job).item) {
    case ITEM_AMOUNT: encode_amount(job); break;
    case ITEM_TEXT: encode_text(job); break;
    case ITEM_LINK: encode_link(job); break;
    case ITEM_NUMBER: encode_number(job); break;
    default: unwind(C_BADPMATCH);
    }
}
