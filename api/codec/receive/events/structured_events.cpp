// Event types 14, 17, 30, 43, 80 and 83.
#include "codec/receive/events/structured_events.h"

#include "codec/receive/shared_bodies.h"
#include "codec/wire/element_ids.h"
#include "core/call_frame.h"

int en_type14(decode_frame &f)
{
    auto *r = frame_record<en_type14_record>(f);
    // These required value reads must carry item 6, then item 3.
    r->item6 = frame_value(f, IE_ITEM, 6, REQUIRED).value;
    r->item3_text = frame_value(f, IE_ITEM, 3, REQUIRED).text;
    const list_row rows[] = {
        {19, &r->item19_text, LIST_TEXT},
        {46, &r->item46_rest, LIST_INT},
        {47, &r->item47, LIST_INT},
        {0, nullptr, 0},
    };
    frame_list(f, IE_ITEM, rows);
    // item46_rest is both input and output: the value read for item 46 is split into its bit 0 and
    // the rest, which overwrites it.
    split_item46(r->item46_rest, &r->item46_bit0, &r->item46_rest);
    return frame_result(f);
}

int en_type17(decode_frame &f)
{
    auto *r = frame_record<en_type17_record>(f);
    frame_read(f, IE_CALL_ID, REQUIRED, &r->call_id);
    frame_read(f, IE_CALLING_NUMBER, OPTIONAL, &r->number6c);
    frame_read(f, IE_CALLED_NUMBER, OPTIONAL, &r->number70);
    frame_read(f, IE_REDIRECTING_NUMBER, OPTIONAL, &r->number74);
    frame_read(f, IE_USER_USER, OPTIONAL, &r->data7e);
    frame_read(f, IE_OCTET_RUN, OPTIONAL, &r->run01);
    frame_read(f, IE_PREFIXED_TEXT, OPTIONAL, &r->prefixed);
    frame_read(f, IE_TWO_TEXTS, OPTIONAL, &r->texts);
    frame_read(f, IE_OCTET, OPTIONAL, &r->octet48);
    // An element 0x49 of item 1 or 12 is kept whole and the next one is
    // read; the value of the last one read is kept either way.
    ie_item it{};
    frame_read(f, IE_ITEM, OPTIONAL, &it);
    if (it.code == 1 || it.code == 12) {
        r->item = it;
        // Cleared so that the second read starts from an empty layout instead of the kept item 1
        // or 12.
        it = ie_item{};
        frame_read(f, IE_ITEM, OPTIONAL, &it);
    } else {
        r->item.code = UBIX_ABSENT;
        r->item.length = UBIX_ABSENT;
    }
    r->last_item = it.value;
    frame_read(f, IE_DISPLAY, OPTIONAL, &r->display);
    // Must follow the display read, because it copies the text that read just produced as 16-bit
    // characters.
    wide_display_copy(f, r->display.text, &r->display_wide);
    frame_read(f, IE_OCTET_RUN_7C, OPTIONAL, &r->run7c);
    return frame_result(f);
}

int en_type30(decode_frame &f)
{
    auto *r = frame_record<en_type30_record>(f);
    ie_word cause{};
    frame_read(f, IE_CAUSE, OPTIONAL, &cause);
    r->cause = cause.value;
    frame_read(f, IE_CALL_ID, REQUIRED, &r->call_id);
    // One scratch layout serves both number reads: each read's digit pointer is copied out before
    // the next read overwrites n.
    ie_number n{};
    frame_read(f, IE_CALLING_NUMBER, REQUIRED, &n);
    r->number6c_digits = n.digits;
    frame_read(f, IE_CALLED_NUMBER, REQUIRED, &n);
    r->number70_digits = n.digits;
    frame_read(f, IE_TWO_TEXTS, REQUIRED, &r->texts);
    frame_read(f, IE_PARTY, OPTIONAL, &r->party);
    ie_item v{};
    frame_read(f, IE_VALUE_ITEM, REQUIRED, &v);
    r->value_code = v.code;
    // joined_groups builds the integer from v.length octets of the value text; with no value text
    // the field is 0.
    r->value = v.value.text != nullptr ? joined_groups(v.value.text, v.length) : 0;
    return frame_result(f);
}

int en_type43(decode_frame &f)
{
    auto *r = frame_record<en_type43_record>(f);
    // Decodes the selection body into the record through the five field pointers given here.
    read_selection_body(f, {&r->flag, &r->item3_text, &r->item19_text, &r->item56, &r->item59});
    return frame_result(f);
}

int en_type80(decode_frame &f)
{
    auto *r = frame_record<en_type80_record>(f);
    frame_read(f, IE_CALL_ID, REQUIRED, &r->body.call_id);
    item_choice_scratch sc;
    read_item_choice_rows(f, &r->body, sc);
    frame_read(f, IE_OCTET_RUN_7C, OPTIONAL, &r->run7c);
    // The choice is applied only after run7c, the last element read, so the scratch from the rows
    // is resolved once all of them are consumed.
    apply_item_choice(&r->body, sc);
    return frame_result(f);
}

int en_type83(decode_frame &f)
{
    // The counted array of code entries is decoded by the shared body reader into the record's
    // body.
    read_code_entry_body(f, &frame_record<en_type83_record>(f)->body);
    return frame_result(f);
}
