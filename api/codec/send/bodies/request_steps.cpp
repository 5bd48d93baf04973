/*
 * Interprets tables of rq_step: rq_run walks a table up to its RQ_END and skips each step whose
 * `when` does not match how the association was opened. It passes the rest to run_step, which
 * either appends one element at job.dp or checks a field of job.rec and unwinds the step's code.
 * Fields are read at the offsets the table holds, so each table must match the record layout it is
 * run on. RQ_PENDING and RQ_ITEM_CHOICE write job.cl->pending, which opened_by_third_party reads.
 */
#include "codec/send/bodies/request_steps.h"

#include "codec/wire/element_forms.h"
#include "codec/wire/record_fields.h"
#include "core/call_frame.h"
#include "core/records.h"

namespace {

bool applies(const send_job &job, rq_when when)
{
    switch (when) {
    case RQ_ALWAYS: return true;
    case RQ_PENDING_3_7: return opened_by_third_party(job);
    case RQ_PENDING_OTHER: return !opened_by_third_party(job);
    }
    // A `when` outside the three listed values leaves the switch, and such a step is skipped.
    return false;
}

// The octet a selector stands for; unwinds `code` for a value not listed.
uint8_t chosen(const rq_step &s, int32_t selector)
{
    const uint8_t octet = rq_choose(s.choices, selector);
    // rq_choose returns 0 both for the list's end and for an unlisted selector, so no choice may
    // stand for octet 0.
    if (octet == 0)
        unwind(s.code);
    return octet;
}

const char *required_text(const cap_record *rec, uint16_t at, int code)
{
    const char *text = get_field<const char *>(rec, at);
    if (text == nullptr)
        unwind(code);
    return text;
}

void run_step(send_job &job, const rq_step &s)
{
    const cap_record *rec = job.rec;
    switch (s.op) {
    case RQ_END:
        break;
    case RQ_SHIFT:
        put_locking_shift(job.dp);
        break;
    case RQ_CALL_ID: {
        const auto id = get_field<req_call_id>(rec, s.at);
        put_call_id_element(job.dp, id.octets, id.count);
        break;
    }
    case RQ_PARTY: {
        const auto party = get_field<party_sub>(rec, s.at);
        put_party_element(job.dp, &party);
        break;
    }
    case RQ_PARTY_NEEDED: {
        const auto party = get_field<party_sub>(rec, s.at);
        // This is a check only; a non-empty party is not appended by this step.
        if (party_is_empty(&party))
            unwind(s.code);
        break;
    }
    case RQ_TEXT_ITEM:
        put_text_item(job.dp, s.id, required_text(rec, s.at, s.code));
        break;
    case RQ_VALUE_IS:
        if (get_field<int32_t>(rec, s.at) != s.value)
            unwind(s.code);
        break;
    case RQ_PENDING:
        job.cl->pending = s.value;
        break;
    case RQ_FLAG_CHOICE:
        put_flag_element(job.dp, s.id, chosen(s, get_field<int32_t>(rec, s.at)));
        break;
    case RQ_ITEM_CHOICE: {
        const int32_t selector = get_field<int32_t>(rec, s.at);
        // The selector is checked before the text, and pending is set only after both pass.
        // Example: selector 3 with cap36_items gives item 0x83.
        const uint8_t item = chosen(s, selector);
        const char *text = required_text(rec, s.at2, s.code);
        job.cl->pending = selector;
        put_text_item(job.dp, item, text);
        break;
    }
    }
}

} // namespace

bool text_non_empty(const char *text)
{
    return text != nullptr && text[0] != '\0';
}

uint8_t rq_choose(const rq_choice *choices, int32_t selector)
{
    // The scan stops at the first octet 0, so the terminator's value is never compared. Example:
    // in {{1,0x81},{3,0x83},{0,0}}, selector 3 gives 0x83 and selector 2 gives 0.
    for (const rq_choice *c = choices; c->octet != 0; ++c)
        if (c->value == selector)
            return c->octet;
    return 0;
}

bool opened_by_third_party(const send_job &job)
{
    // A step that writes pending earlier in the same run changes this answer for the steps after
    // it.
    return job.cl->pending == C_3PTC_REQ || job.cl->pending == C_3PMC_REQ;
}

void rq_run(send_job &job, const rq_step *steps)
{
    // RQ_END is tested before `when`, so an end step stops the run whatever its `when`; every
    // table must end with rq_end().
    for (const rq_step *s = steps; s->op != RQ_END; ++s)
        if (applies(job, s->when))
            run_step(job, *s);
}
