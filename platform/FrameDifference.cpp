#include "platform/FrameDifference.h"

#include "platform/Exceptions.h"

#include <QByteArray>

#include <cstring>

namespace {

// The first byte of a packed difference says how the rest is stored.
constexpr uint8_t kRuns = 0;
constexpr uint8_t kDeflatedRuns = 1;
// Below this, deflating saves too little to pay for its time.
constexpr size_t kDeflateFrom = 4096;
// zlib's fastest level: a recording packs several pictures a second beside the capture.
constexpr int kDeflateLevel = 1;
constexpr int kVarintBits = 7;
constexpr uint8_t kVarintMore = 0x80;
constexpr uint8_t kVarintPayload = 0x7F;

void PutVarint(uint64_t value, std::vector<uint8_t>& out)
{
    while (value >= kVarintMore) {
        out.push_back(static_cast<uint8_t>(value & kVarintPayload) | kVarintMore);
        value >>= kVarintBits;
    }
    out.push_back(static_cast<uint8_t>(value));
}

uint64_t GetVarint(const uint8_t*& in, const uint8_t* end)
{
    uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += kVarintBits) {
        if (in == end) {
            break;
        }
        const uint8_t byte = *in++;
        value |= uint64_t(byte & kVarintPayload) << shift;
        if ((byte & kVarintMore) == 0) {
            return value;
        }
    }
    throw EReadError("A recorded picture is damaged");
}

// The length of the run of equal bytes of a and b from `from` on, compared a word at a time.
size_t EqualRun(const uint8_t* a, const uint8_t* b, size_t from, size_t size)
{
    size_t i = from;
    while (i + sizeof(uint64_t) <= size) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        if (x != y) {
            break;
        }
        i += sizeof x;
    }
    while (i < size && a[i] == b[i]) {
        ++i;
    }
    return i - from;
}

// Changed bytes end where at least a varint's worth of equal bytes follows: a shorter gap costs
// more as two runs than as changed bytes.
constexpr size_t kShortestGap = 4;

size_t ChangedRun(const uint8_t* a, const uint8_t* b, size_t from, size_t size)
{
    size_t i = from;
    while (i < size) {
        if (a[i] != b[i]) {
            ++i;
            continue;
        }
        const size_t gap = EqualRun(a, b, i, size);
        if (gap >= kShortestGap || i + gap == size) {
            break;
        }
        i += gap;
    }
    return i - from;
}

}  // namespace

void PackDifference(const std::vector<uint8_t>& previous, const std::vector<uint8_t>& picture, std::vector<uint8_t>& packed)
{
    const size_t size = picture.size();
    std::vector<uint8_t> runs;
    runs.push_back(kRuns);
    for (size_t i = 0; i < size;) {
        const size_t equal = EqualRun(previous.data(), picture.data(), i, size);
        i += equal;
        const size_t changed = ChangedRun(previous.data(), picture.data(), i, size);
        PutVarint(equal, runs);
        PutVarint(changed, runs);
        // The changed bytes as exclusive-or with the old ones: unpacking needs no other order.
        for (size_t k = i; k < i + changed; ++k) {
            runs.push_back(previous[k] ^ picture[k]);
        }
        i += changed;
    }
    if (runs.size() >= kDeflateFrom) {
        const QByteArray deflated =
            qCompress(reinterpret_cast<const uchar*>(runs.data() + 1), static_cast<qsizetype>(runs.size() - 1), kDeflateLevel);
        if (static_cast<size_t>(deflated.size()) + 1 < runs.size()) {
            packed.push_back(kDeflatedRuns);
            packed.insert(packed.end(), deflated.begin(), deflated.end());
            return;
        }
    }
    packed.insert(packed.end(), runs.begin(), runs.end());
}

namespace {

void ApplyRuns(const uint8_t* in, const uint8_t* end, std::vector<uint8_t>& picture)
{
    size_t i = 0;
    while (in != end) {
        const uint64_t equal = GetVarint(in, end);
        const uint64_t changed = GetVarint(in, end);
        if (equal > picture.size() - i || changed > picture.size() - i - equal || changed > size_t(end - in)) {
            throw EReadError("A recorded picture is damaged");
        }
        i += equal;
        for (uint64_t k = 0; k < changed; ++k) {
            picture[i++] ^= *in++;
        }
    }
}

}  // namespace

void ApplyDifference(const uint8_t* packed, size_t size, std::vector<uint8_t>& picture)
{
    if (size == 0) {
        throw EReadError("A recorded picture is damaged");
    }
    if (packed[0] == kRuns) {
        ApplyRuns(packed + 1, packed + size, picture);
        return;
    }
    const QByteArray runs = qUncompress(packed + 1, static_cast<qsizetype>(size - 1));
    if (packed[0] != kDeflatedRuns || runs.isEmpty()) {
        throw EReadError("A recorded picture is damaged");
    }
    const auto* begin = reinterpret_cast<const uint8_t*>(runs.constData());
    ApplyRuns(begin, begin + runs.size(), picture);
}
