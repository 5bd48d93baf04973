// Each feature has a row: the octet that names it in element 0x48, its
// record's length, and its elements. Most features are a plain list of
// steps; features 12, 14 and 15 check fields together before anything is
// written and have functions of their own.
#include "codec/send/bodies/request_feature.h"

#include <cstddef>

#include "codec/send/bodies/required_text.h"
#include "codec/wire/element_forms.h"
#include "codec/wire/element_ids.h"
#include "codec/wire/record_fields.h"
#include "core/call_frame.h"
#include "ubix.h"

namespace {

enum rf_op : uint8_t {
    RF_END,
    RF_SHIFT,             // locking shift
    RF_FEATURE,           // flag element 0x48 with the feature's octet
    RF_NUMBER,            // number element `code`, required text at `at`
    RF_TEXT_ITEM,         // text item element, item `code`, required text at `at`
    RF_FILLED_TEXT_ITEM,  // the same, the text also non-empty
    RF_PREFIXED_TEXT,     // prefixed text element with octet `code`, required text at `at`
    RF_KIND_ITEM,         // integer item of the row's kind_item: the int32 at `at`, 1 to 4
                          // (else C_BADVALUE)
    RF_POSITIVE_ITEM,     // integer item `code` with the int32 at `at` when it is above 0
};

struct rf_step {
    rf_op op;
    uint8_t code;
    uint8_t at;
};

struct rf_row;
using rf_body = void (*)(uint8_t *dp, const cap_record *rec, const rf_row &row);

struct rf_row {
    int32_t feature;
    uint8_t octet;           // names the feature in element 0x48
    uint8_t kind_item;       // features 1, 2 and 8: the item that carries the kind
    uint8_t text_octet;      // features 14 and 15: the prefixed text's octet
    uint32_t min_len;        // the feature's record
    const rf_step *steps;    // a plain feature: its elements in order
    rf_body body;            // otherwise: the function that writes them
};

constexpr rf_step step(rf_op op, uint8_t code = 0, std::size_t at = 0)
{
    return {op, code, static_cast<uint8_t>(at)};
}

// Features 1 and 8.
constexpr rf_step feature1_steps[] = {
    step(RF_SHIFT),
    step(RF_FEATURE),
    step(RF_TEXT_ITEM, 0x81, offsetof(rf_feature1_record, item81_text)),
    step(RF_TEXT_ITEM, 0x83, offsetof(rf_feature1_record, item83_text)),
    step(RF_KIND_ITEM, 0, offsetof(rf_feature1_record, item86)),
    step(RF_POSITIVE_ITEM, 0x98, offsetof(rf_feature1_record, item98)),
    step(RF_END),
};
constexpr rf_step feature2_steps[] = {
    step(RF_SHIFT),
    step(RF_PREFIXED_TEXT, 0x82, offsetof(rf_feature2_record, prefixed_text)),
    step(RF_FEATURE),
    step(RF_TEXT_ITEM, 0x81, offsetof(rf_feature2_record, item81_text)),
    step(RF_TEXT_ITEM, 0x83, offsetof(rf_feature2_record, item83_text)),
    step(RF_KIND_ITEM, 0, offsetof(rf_feature2_record, item86)),
    step(RF_END),
};
constexpr rf_step feature3_steps[] = {
    step(RF_SHIFT),
    step(RF_FEATURE),
    step(RF_TEXT_ITEM, 0x81, offsetof(rf_feature3_record, item81_text)),
    step(RF_TEXT_ITEM, 0x83, offsetof(rf_feature3_record, item83_text)),
    step(RF_POSITIVE_ITEM, 0x98, offsetof(rf_feature3_record, item98)),
    step(RF_END),
};
constexpr rf_step feature4_steps[] = {
    step(RF_NUMBER, IE_REDIRECTING_NUMBER, offsetof(rf_feature4_record, redirecting)),
    step(RF_NUMBER, IE_REDIRECTION_NUMBER, offsetof(rf_feature4_record, redirection)),
    step(RF_SHIFT),
    step(RF_FEATURE),
    step(RF_END),
};
// Features 5, 6 and 7.
constexpr rf_step redirecting_steps[] = {
    step(RF_NUMBER, IE_REDIRECTING_NUMBER, offsetof(rf_text_record, text)),
    step(RF_SHIFT),
    step(RF_FEATURE),
    step(RF_END),
};
constexpr rf_step feature13_steps[] = {
    step(RF_SHIFT),
    step(RF_FEATURE),
    step(RF_FILLED_TEXT_ITEM, 0x83, offsetof(rf_text_record, text)),
    step(RF_END),
};
// Features 1991 and 1996: the feature alone.
constexpr rf_step feature_only_steps[] = {
    step(RF_SHIFT),
    step(RF_FEATURE),
    step(RF_END),
};

// Feature 12's flag octet: the mode at 32 (1, 2 or 4) and the option at
// 28 (1 adds 0x10; 0 or absent add nothing); any other value C_BADPMATCH.
int feature12_flags(const rf_feature12_record *r)
{
    int flags = 0;
    switch (r->mode) {
    case 1: flags = 0x01; break;
    case 2: flags = 0x02; break;
    case 4: flags = 0x08; break;
    default: unwind(C_BADPMATCH);
    }
    if (r->option == 1)
        flags |= 0x10;
    else if (r->option != 0 && r->option != UBIX_ABSENT)
        unwind(C_BADPMATCH);
    return flags;
}

void feature12_body(uint8_t *dp, const cap_record *rec, const rf_row &row)
{
    const auto *r = reinterpret_cast<const rf_feature12_record *>(rec);
    required_filled_text(r->item83_text);
    required_filled_text(r->called);
    put_number_element(dp, IE_CALLED_NUMBER, r->called);
    put_locking_shift(dp);
    put_flag_element(dp, IE_OCTET, row.octet);
    put_text_item(dp, 0x83, r->item83_text);
    if (r->itemB8 != 0 && r->itemB8 != UBIX_ABSENT)
        put_int_item(dp, 0xB8, static_cast<uint32_t>(r->itemB8));
    put_two_octet_element(dp, IE_CODE_OCTET, 0xA1, feature12_flags(r) | 0x80);
}

// Features 14 and 15: the call identity is required here (a count of 0
// is refused rather than leaving the element out).
void feature14_body(uint8_t *dp, const cap_record *rec, const rf_row &row)
{
    const auto *r = reinterpret_cast<const rf_feature14_record *>(rec);
    if (r->call_id.count == 0)
        unwind(C_BADPMATCH);
    required_filled_text(r->item83_text);
    required_filled_text(r->prefixed_text);
    put_call_id_element(dp, r->call_id.octets, r->call_id.count);
    put_locking_shift(dp);
    put_prefixed_text_element(dp, row.text_octet, r->prefixed_text);
    put_flag_element(dp, IE_OCTET, row.octet);
    put_text_item(dp, 0x83, r->item83_text);
}

constexpr rf_row plain(int32_t feature, uint8_t octet, uint32_t min_len, const rf_step *steps, uint8_t kind_item = 0)
{
    return {.feature = feature,
            .octet = octet,
            .kind_item = kind_item,
            .text_octet = 0,
            .min_len = min_len,
            .steps = steps,
            .body = nullptr};
}

constexpr rf_row irregular(int32_t feature, uint8_t octet, uint8_t text_octet, uint32_t min_len, rf_body body)
{
    return {.feature = feature,
            .octet = octet,
            .kind_item = 0,
            .text_octet = text_octet,
            .min_len = min_len,
            .steps = nullptr,
            .body = body};
}

const rf_row feature_rows[] = {
    plain(1, 0x81, sizeof(rf_feature1_record), feature1_steps, 0x86),
    plain(2, 0x82, sizeof(rf_feature2_record), feature2_steps, 0x86),
    plain(3, 0x83, sizeof(rf_feature3_record), feature3_steps),
    plain(4, 0x8A, sizeof(rf_feature4_record), feature4_steps),
    plain(5, 0x8B, sizeof(rf_text_record), redirecting_steps),
    plain(6, 0x8C, sizeof(rf_text_record), redirecting_steps),
    plain(7, 0x8D, sizeof(rf_text_record), redirecting_steps),
    plain(8, 0x81, sizeof(rf_feature1_record), feature1_steps, 0x9C),
    irregular(12, 0x95, 0, sizeof(rf_feature12_record), feature12_body),
    plain(13, 0x96, sizeof(rf_text_record), feature13_steps),
    irregular(14, 0x97, 0x93, sizeof(rf_feature14_record), feature14_body),
    irregular(15, 0x98, 0x94, sizeof(rf_feature14_record), feature14_body),
    plain(1991, 0x91, sizeof(rf_plain_record), feature_only_steps),
    plain(1996, 0x90, sizeof(rf_plain_record), feature_only_steps),
};

const rf_row *find_feature(int32_t feature)
{
    for (const rf_row &r : feature_rows)
        if (r.feature == feature)
            return &r;
    return nullptr;
}

void run_steps(uint8_t *dp, const cap_record *rec, const rf_row &row)
{
    for (const rf_step *s = row.steps; s->op != RF_END; ++s) {
        switch (s->op) {
        case RF_END:
            break;
        case RF_SHIFT:
            put_locking_shift(dp);
            break;
        case RF_FEATURE:
            put_flag_element(dp, IE_OCTET, row.octet);
            break;
        case RF_NUMBER:
            put_number_element(dp, s->code, required_text(get_field<const char *>(rec, s->at)));
            break;
        case RF_TEXT_ITEM:
            put_text_item(dp, s->code, required_text(get_field<const char *>(rec, s->at)));
            break;
        case RF_FILLED_TEXT_ITEM:
            put_text_item(dp, s->code, required_filled_text(get_field<const char *>(rec, s->at)));
            break;
        case RF_PREFIXED_TEXT:
            put_prefixed_text_element(dp, s->code, required_text(get_field<const char *>(rec, s->at)));
            break;
        case RF_KIND_ITEM: {
            const int32_t v = get_field<int32_t>(rec, s->at);
            if (v < 1 || v > 4)
                unwind(C_BADVALUE);
            put_int_item(dp, row.kind_item, static_cast<uint32_t>(v));
            break;
        }
        case RF_POSITIVE_ITEM: {
            const int32_t v = get_field<int32_t>(rec, s->at);
            if (v > 0)
                put_int_item(dp, s->code, static_cast<uint32_t>(v));
            break;
        }
        }
    }
}

} // namespace

void encode_request_feature(send_job &job)
{
    const auto *head = reinterpret_cast<const rf_req_record *>(job.rec);
    const rf_row *row = find_feature(head->feature);
    if (row == nullptr)
        unwind(C_BADVALUE);
    if (job.len < row->min_len)
        unwind(C_BADLNG);
    if (row->body != nullptr)
        row->body(job.dp, job.rec, *row);
    else
        run_steps(job.dp, job.rec, *row);
    job.cl->pending = row->feature;
    if (row->feature == 1996)
        job.flags_before_write = FD_DELIVER_KIND24;
}
