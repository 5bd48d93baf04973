/*
 * Implements the decoding frame. skip_data_header and skip_to_ies find the first element without
 * passing data_end, and frame_start puts the cursor there and the heap at buf. frame_begin moves
 * the heap behind the fixed part. Each read hands the cursor and heap to the element reader and
 * turns a reader failure into an unwind. frame_result is the heap's distance from buf.
 */
#include "codec/receive/decoding_frame.h"

#include <cstddef>

#include "codec/wire/decoder_heap.h"
#include "codec/wire/element_ids.h"
#include "core/call_frame.h"

namespace {

// Steps over a length field at p: 0x81 and one octet, 0x82 and two, else
// the one octet.
const uint8_t *skip_length(const uint8_t *p, const uint8_t *end)
{
    if (p >= end)
        return end;
    const int extra = *p == 0x81 ? 1 : *p == 0x82 ? 2 : 0;
    // The result is end when the field's octets reach end. For example, 0x82 with 2 octets left
    // needs 3, so it gives end; exactly 1 + extra octets left also gives end, as nothing would
    // follow.
    return end - p > 1 + extra ? p + 1 + extra : end;
}

const uint8_t *skip(const uint8_t *p, const uint8_t *end, long n)
{
    return end - p > n ? p + n : end;
}

} // namespace

const uint8_t *skip_data_header(const uint8_t *data, const uint8_t *data_end)
{
    const uint8_t *p = data;
    if (p < data_end && *p == 0x30)
        p = skip_length(p + 1, data_end);
    p = skip(p, data_end, 4);
    return skip_length(p, data_end);
}

const uint8_t *skip_to_ies(const uint8_t *data, const uint8_t *data_end)
{
    const uint8_t *p = skip_data_header(data, data_end);
    if (p < data_end && *p == IE_SHIFT_6)
        ++p;
    return p;
}

decode_frame frame_start(void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end)
{
    auto *b = static_cast<uint8_t *>(buf);
    return decode_frame{b, static_cast<const uint8_t *>(buf_end), skip_to_ies(data, data_end), data_end, b};
}

void frame_begin(decode_frame &f, std::size_t fixed)
{
    if (octets_between(f.buf, f.buf_end) < fixed)
        unwind(C_BADLNG);
    f.heap = f.buf + fixed;
}

void frame_read(decode_frame &f, int id, bool required, void *out)
{
    if (read_ie(id, required ? 0 : IE_OPTIONAL, &f.cur, f.data_end, out, &f.heap, f.buf_end) != 0)
        unwind(C_BADPMATCH);
}

ie_value frame_value(decode_frame &f, int id, int code, bool required)
{
    ie_value v{};
    int32_t got = 0;
    // IE_CODE_INTEGER has its own layout with the code beside the value; every other id reads an
    // ie_item whose whole value is returned.
    if (id == IE_CODE_INTEGER) {
        ie_code_value cv{};
        frame_read(f, id, required, &cv);
        got = cv.code;
        v.value = cv.value;
    } else {
        ie_item it{};
        frame_read(f, id, required, &it);
        got = it.code;
        v = it.value;
    }
    // Optional reads accept any code, including the code of an absent element.
    if (required && got != code)
        unwind(C_BADPMATCH);
    return v;
}

int32_t item_word(const ie_item &it)
{
    if (it.code == UBIX_ABSENT)
        return 0;
    return ie_item_bare(it) ? UBIX_ABSENT : it.value.value;
}

void frame_list(decode_frame &f, int id, const list_row *rows)
{
    if (read_ie_list(id, rows, &f.cur, f.data_end, &f.heap, f.buf_end) != 0)
        unwind(C_BADPMATCH);
}

int frame_result(const decode_frame &f)
{
    return static_cast<int>(f.heap - f.buf);
}
