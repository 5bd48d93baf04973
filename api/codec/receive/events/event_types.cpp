// The event type table: kind, fixed part and reads of every event type
// that rcv_en_rep decodes. A plain type is a list of reads in wire order,
// each into one field of the type's record.
#include "codec/receive/events/event_types.h"

#include <array>
#include <cstddef>

#include "codec/receive/events/number_lists.h"
#include "codec/receive/events/structured_events.h"
#include "codec/wire/element_ids.h"
#include "ubix.h"

namespace {

// Narrows an offsetof result to the 16-bit offset field of steps and rows; every record offset in
// these tables must stay below 65536, or the cast would wrap it.
constexpr uint16_t at16(std::size_t at)
{
    return static_cast<uint16_t>(at);
}
// Reads the whole element id into the field at offset at, with code 0. A required element that is
// missing fails the report with C_BADPMATCH, as event_report.h states.
constexpr en_step ie(uint8_t id, bool required, std::size_t at)
{
    return {EN_IE, id, 0, required, at16(at), nullptr};
}
// Like ie, but the step also carries the code the element must match and reads the value as an
// integer; type 7 reads IE_CODE_INTEGER with code 3 this way.
constexpr en_step value_int(uint8_t id, int8_t code, bool required, std::size_t at)
{
    return {EN_INT, id, code, required, at16(at), nullptr};
}
// The same coded read into a text field; type 15 uses it for its required IE_ITEM with code 3.
constexpr en_step value_text(uint8_t id, int8_t code, bool required, std::size_t at)
{
    return {EN_TEXT, id, code, required, at16(at), nullptr};
}
// The same coded read with kind EN_WORD, used only by type 7 for IE_ITEM code 1.
constexpr en_step value_word(uint8_t id, int8_t code, bool required, std::size_t at)
{
    return {EN_WORD, id, code, required, at16(at), nullptr};
}
// Reads the element with kind EN_DIGITS instead of whole. Only type 38 uses it, for IE_NUMBER into
// number0c_digits, where the other types read IE_NUMBER with ie.
constexpr en_step digits(uint8_t id, bool required, std::size_t at)
{
    return {EN_DIGITS, id, 0, required, at16(at), nullptr};
}
// A list step has no field of its own, hence offset 0: each of its rows names an item and the
// offset it fills. It is always built OPTIONAL.
constexpr en_step list(uint8_t id, const en_list_row *rows)
{
    return {EN_LIST, id, 0, OPTIONAL, 0, rows};
}
// Closes every step array below: id 0 with a null row pointer.
constexpr en_step end_of_steps()
{
    return {EN_IE, 0, 0, OPTIONAL, 0, nullptr};
}
// One list row: the item number, the offset of the field it fills, and its kind, LIST_TEXT or
// LIST_INT.
constexpr en_list_row row(int16_t item, std::size_t at, int8_t kind)
{
    return {item, at16(at), kind};
}
// Closes every row array below with item 0.
constexpr en_list_row end_of_rows()
{
    return {0, 0, 0};
}

// The steps of en_special_form, the form rcv_en_rep picks when the data part's operation octet is
// 0xBB: an optional cause, then the call id, which must be present.
constexpr en_step special_steps[] = {
    ie(IE_CAUSE, OPTIONAL, offsetof(en_special_record, cause)),
    ie(IE_CALL_ID, REQUIRED, offsetof(en_special_record, call_id)),
    end_of_steps(),
};

// Rows of type 1's IE_ITEM list: item 1 as text, item 39 as an integer.
constexpr en_list_row type1_list49[] = {
    row(1, offsetof(en_type1_record, item1_text), LIST_TEXT),
    row(39, offsetof(en_type1_record, item39), LIST_INT),
    end_of_rows(),
};
// Steps are read in this order from the cursor, so IE_CALL_ID comes third, after the optional
// cause and number. IE_PARTY is required, and the IE_ITEM list and IE_OCTET_RUN_7C come after it.
constexpr en_step type1_steps[] = {
    ie(IE_CAUSE, OPTIONAL, offsetof(en_type1_record, cause)),
    ie(IE_NUMBER, OPTIONAL, offsetof(en_type1_record, number0c)),
    ie(IE_CALL_ID, REQUIRED, offsetof(en_type1_record, call_id)),
    ie(IE_CALLING_NUMBER, OPTIONAL, offsetof(en_type1_record, number6c)),
    ie(IE_CALLED_NUMBER, OPTIONAL, offsetof(en_type1_record, number70)),
    ie(IE_REDIRECTING_NUMBER, OPTIONAL, offsetof(en_type1_record, number74)),
    ie(IE_USER_USER, OPTIONAL, offsetof(en_type1_record, data7e)),
    ie(IE_OCTET_RUN, OPTIONAL, offsetof(en_type1_record, run01)),
    ie(IE_TWO_TEXTS, OPTIONAL, offsetof(en_type1_record, texts)),
    ie(IE_PARTY, REQUIRED, offsetof(en_type1_record, party)),
    list(IE_ITEM, type1_list49),
    ie(IE_OCTET_RUN_7C, OPTIONAL, offsetof(en_type1_record, run7c)),
    end_of_steps(),
};

// Type 2 needs both the call id and the party; the two-field element between them is optional.
constexpr en_step type2_steps[] = {
    ie(IE_CALL_ID, REQUIRED, offsetof(en_type2_record, call_id)),
    ie(IE_TWO_FIELDS, OPTIONAL, offsetof(en_type2_record, fields1e)),
    ie(IE_PARTY, REQUIRED, offsetof(en_type2_record, party)),
    end_of_steps(),
};

// Like the head of type 1, but here the party is optional.
constexpr en_step type4_steps[] = {
    ie(IE_CAUSE, OPTIONAL, offsetof(en_type4_record, cause)),
    ie(IE_NUMBER, OPTIONAL, offsetof(en_type4_record, number0c)),
    ie(IE_CALL_ID, REQUIRED, offsetof(en_type4_record, call_id)),
    ie(IE_USER_USER, OPTIONAL, offsetof(en_type4_record, data7e)),
    ie(IE_PARTY, OPTIONAL, offsetof(en_type4_record, party)),
    end_of_steps(),
};

// Only types 6 and 24 require IE_NUMBER.
constexpr en_step type6_steps[] = {
    ie(IE_CAUSE, OPTIONAL, offsetof(en_type6_record, cause)),
    ie(IE_NUMBER, REQUIRED, offsetof(en_type6_record, number0c)),
    ie(IE_CALL_ID, REQUIRED, offsetof(en_type6_record, call_id)),
    ie(IE_PARTY, REQUIRED, offsetof(en_type6_record, party)),
    end_of_steps(),
};

// Type 7 mixes element reads with coded ones: an integer from IE_CODE_INTEGER code 3 and an
// EN_WORD read of IE_ITEM code 1, both optional.
constexpr en_step type7_steps[] = {
    ie(IE_CALL_ID, REQUIRED, offsetof(en_type7_record, call_id)),
    ie(IE_CALLED_NUMBER, OPTIONAL, offsetof(en_type7_record, number70)),
    ie(IE_REDIRECTING_NUMBER, OPTIONAL, offsetof(en_type7_record, number74)),
    value_int(IE_CODE_INTEGER, 3, OPTIONAL, offsetof(en_type7_record, code_value)),
    value_word(IE_ITEM, 1, OPTIONAL, offsetof(en_type7_record, item_value)),
    end_of_steps(),
};

// Type 8 requires only the call id; the party is optional like the rest.
constexpr en_step type8_steps[] = {
    ie(IE_CAUSE, OPTIONAL, offsetof(en_type8_record, cause)),
    ie(IE_NUMBER, OPTIONAL, offsetof(en_type8_record, number0c)),
    ie(IE_CALL_ID, REQUIRED, offsetof(en_type8_record, call_id)),
    ie(IE_CALLING_NUMBER, OPTIONAL, offsetof(en_type8_record, number6c)),
    ie(IE_CALLED_NUMBER, OPTIONAL, offsetof(en_type8_record, number70)),
    ie(IE_PARTY, OPTIONAL, offsetof(en_type8_record, party)),
    end_of_steps(),
};

// Type 11's list fills item 39 only.
constexpr en_list_row type11_list49[] = {
    row(39, offsetof(en_type11_record, item39), LIST_INT),
    end_of_rows(),
};
// Type 11 has type 1's steps without IE_USER_USER, and its list lacks item 1.
constexpr en_step type11_steps[] = {
    ie(IE_CAUSE, OPTIONAL, offsetof(en_type11_record, cause)),
    ie(IE_NUMBER, OPTIONAL, offsetof(en_type11_record, number0c)),
    ie(IE_CALL_ID, REQUIRED, offsetof(en_type11_record, call_id)),
    ie(IE_CALLING_NUMBER, OPTIONAL, offsetof(en_type11_record, number6c)),
    ie(IE_CALLED_NUMBER, OPTIONAL, offsetof(en_type11_record, number70)),
    ie(IE_REDIRECTING_NUMBER, OPTIONAL, offsetof(en_type11_record, number74)),
    ie(IE_OCTET_RUN, OPTIONAL, offsetof(en_type11_record, run01)),
    ie(IE_TWO_TEXTS, OPTIONAL, offsetof(en_type11_record, texts)),
    ie(IE_PARTY, REQUIRED, offsetof(en_type11_record, party)),
    list(IE_ITEM, type11_list49),
    ie(IE_OCTET_RUN_7C, OPTIONAL, offsetof(en_type11_record, run7c)),
    end_of_steps(),
};

// Type 12 has no party step; only the call id is required.
constexpr en_step type12_steps[] = {
    ie(IE_CAUSE, OPTIONAL, offsetof(en_type12_record, cause)),
    ie(IE_NUMBER, OPTIONAL, offsetof(en_type12_record, number0c)),
    ie(IE_CALL_ID, REQUIRED, offsetof(en_type12_record, call_id)),
    ie(IE_CALLING_NUMBER, OPTIONAL, offsetof(en_type12_record, number6c)),
    ie(IE_CALLED_NUMBER, OPTIONAL, offsetof(en_type12_record, number70)),
    end_of_steps(),
};

// Item 19 as text and item 24 as an integer.
constexpr en_list_row type15_list49[] = {
    row(19, offsetof(en_type15_record, item19_text), LIST_TEXT),
    row(24, offsetof(en_type15_record, item24), LIST_INT),
    end_of_rows(),
};
// Type 15 reads IE_ITEM twice: first the required code-3 value, then the list of further items. It
// has no call id.
constexpr en_step type15_steps[] = {
    value_text(IE_ITEM, 3, REQUIRED, offsetof(en_type15_record, item3_text)),
    list(IE_ITEM, type15_list49),
    end_of_steps(),
};

// Type 18 requires only the call id.
constexpr en_step type18_steps[] = {
    ie(IE_CALL_ID, REQUIRED, offsetof(en_type18_record, call_id)),
    ie(IE_CALLED_NUMBER, OPTIONAL, offsetof(en_type18_record, number70)),
    ie(IE_TWO_TEXTS, OPTIONAL, offsetof(en_type18_record, texts)),
    ie(IE_PARTY, OPTIONAL, offsetof(en_type18_record, party)),
    end_of_steps(),
};

// Type 22 requires the call id and the party.
constexpr en_step type22_steps[] = {
    ie(IE_CAUSE, OPTIONAL, offsetof(en_type22_record, cause)),
    ie(IE_NUMBER, OPTIONAL, offsetof(en_type22_record, number0c)),
    ie(IE_CALL_ID, REQUIRED, offsetof(en_type22_record, call_id)),
    ie(IE_CALLED_NUMBER, OPTIONAL, offsetof(en_type22_record, number70)),
    ie(IE_PARTY, REQUIRED, offsetof(en_type22_record, party)),
    end_of_steps(),
};

// Type 23 requires the call id and the party, and IE_OCTET_RUN_7C may follow them.
constexpr en_step type23_steps[] = {
    ie(IE_CAUSE, OPTIONAL, offsetof(en_type23_record, cause)),
    ie(IE_CALL_ID, REQUIRED, offsetof(en_type23_record, call_id)),
    ie(IE_PARTY, REQUIRED, offsetof(en_type23_record, party)),
    ie(IE_OCTET_RUN_7C, OPTIONAL, offsetof(en_type23_record, run7c)),
    end_of_steps(),
};

// Type 24 has no optional step: the number, call id and party must all be present.
constexpr en_step type24_steps[] = {
    ie(IE_NUMBER, REQUIRED, offsetof(en_type24_record, number0c)),
    ie(IE_CALL_ID, REQUIRED, offsetof(en_type24_record, call_id)),
    ie(IE_PARTY, REQUIRED, offsetof(en_type24_record, party)),
    end_of_steps(),
};

// Only type 25 reads IE_REDIRECTION_NUMBER, into number76.
constexpr en_step type25_steps[] = {
    ie(IE_CAUSE, OPTIONAL, offsetof(en_type25_record, cause)),
    ie(IE_CALL_ID, REQUIRED, offsetof(en_type25_record, call_id)),
    ie(IE_CALLING_NUMBER, OPTIONAL, offsetof(en_type25_record, number6c)),
    ie(IE_REDIRECTING_NUMBER, OPTIONAL, offsetof(en_type25_record, number74)),
    ie(IE_REDIRECTION_NUMBER, OPTIONAL, offsetof(en_type25_record, number76)),
    ie(IE_PARTY, OPTIONAL, offsetof(en_type25_record, party)),
    end_of_steps(),
};

// Type 28 requires both its elements; the second is read into prefixed.
constexpr en_step type28_steps[] = {
    ie(IE_CALL_ID, REQUIRED, offsetof(en_type28_record, call_id)),
    ie(IE_PREFIXED_TEXT, REQUIRED, offsetof(en_type28_record, prefixed)),
    end_of_steps(),
};

// Type 29's list fills item 39 only.
constexpr en_list_row type29_list49[] = {
    row(39, offsetof(en_type29_record, item39), LIST_INT),
    end_of_rows(),
};
// Type 29 requires the calling and called numbers as well as the call id and the party.
constexpr en_step type29_steps[] = {
    ie(IE_CAUSE, OPTIONAL, offsetof(en_type29_record, cause)),
    ie(IE_NUMBER, OPTIONAL, offsetof(en_type29_record, number0c)),
    ie(IE_CALL_ID, REQUIRED, offsetof(en_type29_record, call_id)),
    ie(IE_CALLING_NUMBER, REQUIRED, offsetof(en_type29_record, number6c)),
    ie(IE_CALLED_NUMBER, REQUIRED, offsetof(en_type29_record, number70)),
    ie(IE_USER_USER, OPTIONAL, offsetof(en_type29_record, data7e)),
    ie(IE_PARTY, REQUIRED, offsetof(en_type29_record, party)),
    list(IE_ITEM, type29_list49),
    end_of_steps(),
};

// Three integer items: 24, 28 and 29.
constexpr en_list_row type32_list49[] = {
    row(24, offsetof(en_type32_record, item24), LIST_INT),
    row(28, offsetof(en_type32_record, item28), LIST_INT),
    row(29, offsetof(en_type32_record, item29), LIST_INT),
    end_of_rows(),
};
// Type 32 needs the coded IE_ITEM values 6, 7 and 19 before its list, and it has no call id.
constexpr en_step type32_steps[] = {
    value_int(IE_ITEM, 6, REQUIRED, offsetof(en_type32_record, item6)),
    value_int(IE_ITEM, 7, REQUIRED, offsetof(en_type32_record, item7)),
    value_text(IE_ITEM, 19, REQUIRED, offsetof(en_type32_record, item19_text)),
    list(IE_ITEM, type32_list49),
    end_of_steps(),
};

// Only types 29, 33 and 37 require the called number.
constexpr en_step type33_steps[] = {
    ie(IE_CALL_ID, REQUIRED, offsetof(en_type33_record, call_id)),
    ie(IE_CALLED_NUMBER, REQUIRED, offsetof(en_type33_record, number70)),
    ie(IE_PARTY, OPTIONAL, offsetof(en_type33_record, party)),
    end_of_steps(),
};

// Type 34 is a single required IE_OCTET read, with no call id.
constexpr en_step type34_steps[] = {
    ie(IE_OCTET, REQUIRED, offsetof(en_type34_record, octet48)),
    end_of_steps(),
};

// Type 35 requires the two-text element as well as the call id.
constexpr en_step type35_steps[] = {
    ie(IE_CALL_ID, REQUIRED, offsetof(en_type35_record, call_id)),
    ie(IE_CALLED_NUMBER, OPTIONAL, offsetof(en_type35_record, number70)),
    ie(IE_TWO_TEXTS, REQUIRED, offsetof(en_type35_record, texts)),
    end_of_steps(),
};

// Type 37 requires both of its elements.
constexpr en_step type37_steps[] = {
    ie(IE_CALL_ID, REQUIRED, offsetof(en_type37_record, call_id)),
    ie(IE_CALLED_NUMBER, REQUIRED, offsetof(en_type37_record, number70)),
    end_of_steps(),
};

// Type 38 differs from type 11 in three ways: it reads IE_NUMBER as digits, and it has no
// IE_REDIRECTING_NUMBER step and no list.
constexpr en_step type38_steps[] = {
    ie(IE_CAUSE, OPTIONAL, offsetof(en_type38_record, cause)),
    digits(IE_NUMBER, OPTIONAL, offsetof(en_type38_record, number0c_digits)),
    ie(IE_CALL_ID, REQUIRED, offsetof(en_type38_record, call_id)),
    ie(IE_CALLING_NUMBER, OPTIONAL, offsetof(en_type38_record, number6c)),
    ie(IE_CALLED_NUMBER, OPTIONAL, offsetof(en_type38_record, number70)),
    ie(IE_OCTET_RUN, OPTIONAL, offsetof(en_type38_record, run01)),
    ie(IE_TWO_TEXTS, OPTIONAL, offsetof(en_type38_record, texts)),
    ie(IE_PARTY, REQUIRED, offsetof(en_type38_record, party)),
    ie(IE_OCTET_RUN_7C, OPTIONAL, offsetof(en_type38_record, run7c)),
    end_of_steps(),
};

// Six integer items, written in the order 31, 33, 32, 34, 35, 36.
constexpr en_list_row type41_list49[] = {
    row(31, offsetof(en_type41_record, item31), LIST_INT),
    row(33, offsetof(en_type41_record, item33), LIST_INT),
    row(32, offsetof(en_type41_record, item32), LIST_INT),
    row(34, offsetof(en_type41_record, item34), LIST_INT),
    row(35, offsetof(en_type41_record, item35), LIST_INT),
    row(36, offsetof(en_type41_record, item36), LIST_INT),
    end_of_rows(),
};
// A second list for type 41, over IE_LONG_TEXT, filling items 3 and 4 into code3_text and
// code4_text.
constexpr en_list_row type41_list54[] = {
    row(3, offsetof(en_type41_record, code3_text), LIST_TEXT),
    row(4, offsetof(en_type41_record, code4_text), LIST_TEXT),
    end_of_rows(),
};
// Type 41 reads two element ids in turn. First come the required IE_ITEM values 30 and 38 and the
// IE_ITEM list. Then come the required IE_LONG_TEXT values 1 and 2 and the IE_LONG_TEXT list.
constexpr en_step type41_steps[] = {
    value_int(IE_ITEM, 30, REQUIRED, offsetof(en_type41_record, item30)),
    value_int(IE_ITEM, 38, REQUIRED, offsetof(en_type41_record, item38)),
    list(IE_ITEM, type41_list49),
    value_text(IE_LONG_TEXT, 1, REQUIRED, offsetof(en_type41_record, code1_text)),
    value_text(IE_LONG_TEXT, 2, REQUIRED, offsetof(en_type41_record, code2_text)),
    list(IE_LONG_TEXT, type41_list54),
    end_of_steps(),
};

// Items 32, 35 and 36.
constexpr en_list_row type42_list49[] = {
    row(32, offsetof(en_type42_record, item32), LIST_INT),
    row(35, offsetof(en_type42_record, item35), LIST_INT),
    row(36, offsetof(en_type42_record, item36), LIST_INT),
    end_of_rows(),
};
// Type 42 follows type 41 but also requires item 37, and it has no IE_LONG_TEXT list.
constexpr en_step type42_steps[] = {
    value_int(IE_ITEM, 30, REQUIRED, offsetof(en_type42_record, item30)),
    value_int(IE_ITEM, 38, REQUIRED, offsetof(en_type42_record, item38)),
    value_int(IE_ITEM, 37, REQUIRED, offsetof(en_type42_record, item37)),
    list(IE_ITEM, type42_list49),
    value_text(IE_LONG_TEXT, 1, REQUIRED, offsetof(en_type42_record, code1_text)),
    value_text(IE_LONG_TEXT, 2, REQUIRED, offsetof(en_type42_record, code2_text)),
    end_of_steps(),
};

// Type 81 is the only type that requires the cause.
constexpr en_step type81_steps[] = {
    ie(IE_CAUSE, REQUIRED, offsetof(en_type81_record, cause)),
    value_text(IE_ITEM, 1, REQUIRED, offsetof(en_type81_record, item1_text)),
    end_of_steps(),
};

// Type 82 requires the coded IE_ITEM value 1 as text and value 48 as an integer.
constexpr en_step type82_steps[] = {
    value_text(IE_ITEM, 1, REQUIRED, offsetof(en_type82_record, item1_text)),
    value_int(IE_ITEM, 48, REQUIRED, offsetof(en_type82_record, item48)),
    end_of_steps(),
};
// A type read by steps: decode stays null, so decode() in event_report.cpp runs en_run over the
// steps. fixed is the record's size, and begin_event starts the heap behind it.
template <class Record> constexpr en_type plain(int32_t kind, const en_step *steps)
{
    return {kind, sizeof(Record), steps, nullptr};
}
// A type read by its own function: steps stay null, and decode() calls the function instead, after
// begin_event has written the kind and started the heap.
template <class Record> constexpr en_type structured(int32_t kind, en_decoding decode)
{
    return {kind, sizeof(Record), nullptr, decode};
}

// Pairs a wire event type with its entry, so types[] can list entries sparsely. The wire type and
// the kind written to event_kind differ: type 1 gets kind 0 and type 38 gets kind 49.
struct keyed_type {
    int type;
    en_type entry;
};

// Types decoded by a function of their own (en_structured.h) are written
// structured<its record>(kind, its decoding).
constexpr keyed_type types[] = {
    {1, plain<en_type1_record>(0, type1_steps)},
    {2, plain<en_type2_record>(7, type2_steps)},
    {4, plain<en_type4_record>(4, type4_steps)},
    {6, plain<en_type6_record>(13, type6_steps)},
    {7, plain<en_type7_record>(3, type7_steps)},
    {8, plain<en_type8_record>(5, type8_steps)},
    {11, plain<en_type11_record>(1, type11_steps)},
    {12, plain<en_type12_record>(6, type12_steps)},
    {14, structured<en_type14_record>(21, en_type14)},
    {15, plain<en_type15_record>(14, type15_steps)},
    {17, structured<en_type17_record>(11, en_type17)},
    {18, plain<en_type18_record>(8, type18_steps)},
    {19, structured<en_numbers_record>(10, en_type19)},
    {21, structured<en_numbers_record>(9, en_type21)},
    {22, plain<en_type22_record>(2, type22_steps)},
    {23, plain<en_type23_record>(15, type23_steps)},
    {24, plain<en_type24_record>(16, type24_steps)},
    {25, plain<en_type25_record>(17, type25_steps)},
    {28, plain<en_type28_record>(18, type28_steps)},
    {29, plain<en_type29_record>(22, type29_steps)},
    {30, structured<en_type30_record>(23, en_type30)},
    {32, plain<en_type32_record>(24, type32_steps)},
    {33, plain<en_type33_record>(45, type33_steps)},
    {34, plain<en_type34_record>(47, type34_steps)},
    {35, plain<en_type35_record>(46, type35_steps)},
    {37, plain<en_type37_record>(48, type37_steps)},
    {38, plain<en_type38_record>(49, type38_steps)},
    {41, plain<en_type41_record>(25, type41_steps)},
    {42, plain<en_type42_record>(26, type42_steps)},
    {43, structured<en_type43_record>(52, en_type43)},
    {80, structured<en_type80_record>(0, en_type80)},
    {81, plain<en_type81_record>(1, type81_steps)},
    {82, plain<en_type82_record>(2, type82_steps)},
    {83, structured<en_type83_record>(3, en_type83)},
};

// Builds a pointer table indexed directly by wire type. Its size is EN_LAST_TYPE + 1, so the last
// type fits and slot 0 stays unused. Types missing from types[], such as 3 or 5, stay nullptr. A
// kind can repeat across types: types 1 and 80 both write kind 0. The pointers address entries of
// types[], which has static storage, so they are valid constants.
constexpr std::array<const en_type *, EN_LAST_TYPE + 1> build()
{
    std::array<const en_type *, EN_LAST_TYPE + 1> t{};
    for (const keyed_type &k : types)
        t[static_cast<std::size_t>(k.type)] = &k.entry;
    return t;
}

// Filled at compile time; en_type_of only reads it.
constexpr std::array<const en_type *, EN_LAST_TYPE + 1> table = build();

} // namespace

// Kept out of the table: rcv_en_rep reaches it only through the operation-octet check, before any
// event type is searched for. It writes kind 12.
const en_type en_special_form = plain<en_special_record>(12, special_steps);

// Checks the range itself because the table is indexed directly, even though rcv_en_rep checks it
// first. For example, t = 38 returns the entry with kind 49, while t = 3 returns nullptr, which
// rcv_en_rep turns into a 0 result.
const en_type *en_type_of(int t)
{
    if (t < 1 || t > EN_LAST_TYPE)
        return nullptr;
    return table[static_cast<std::size_t>(t)];
}
