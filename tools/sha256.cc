/*
 * Computes a SHA-256 digest over data fed in pieces of whatever size. Update counts the bytes,
 * holds back an incomplete 64-byte block in buffer_ and passes full ones to Blocks, which uses the
 * processor's SHA instructions or the portable Block; both advance the same state_. HexDigest pads
 * and finishes that state in place, so it is called once, after the last Update.
 */
#include "tools/sha256.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VQRVFY_SHA_X86 1
#endif

namespace vqrvfy::cli {
namespace {

// One constant per round, in round order; the vector code loads them four at a time.
constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1,
    0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3,
    0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786,
    0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147,
    0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13,
    0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
    0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a,
    0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208,
    0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must lie between 1 and 31: with 0 the left shift would be by 32, which is undefined.
inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

#ifdef VQRVFY_SHA_X86
bool CpuHasSha() {
  // Asked once and kept. SSE4.1 is tested too because the blends in BlocksWithCpu need it.
  static const bool has = __builtin_cpu_supports("sha") &&
                          __builtin_cpu_supports("sse4.1");
  return has;
}

// The SHA extensions: each sha256rnds2 does two rounds on the state held as
// ABEF and CDGH; sha256msg1/msg2 extend the message schedule four words at a
// time.
__attribute__((target("sha,sse4.1"))) void BlocksWithCpu(uint32_t* state,
                                                         const uint8_t* data,
                                                         size_t count) {
  // Reverses the bytes within each 32-bit word, as the message is big-endian: bytes 01 02 03 04
  // load as 0x01020304.
  const __m128i kByteSwap =
      _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
  __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
  tmp = _mm_shuffle_epi32(tmp, 0xB1);          // CDAB
  state1 = _mm_shuffle_epi32(state1, 0x1B);    // EFGH
  __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);  // ABEF
  state1 = _mm_blend_epi16(state1, tmp, 0xF0);       // CDGH
  for (; count > 0; --count, data += 64) {
    // Kept for the addition after the last round, which chains this block to the one before.
    __m128i abef = state0, cdgh = state1;
    __m128i m[4];
    // Each pass does four rounds, 64 in all. m is a ring of the last sixteen schedule words, where
    // m[k % 4] serves rounds 4k to 4k+3.
    for (int k = 0; k < 16; ++k) {
      __m128i& x = m[k % 4];
      if (k < 4) {
        x = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * k)),
            kByteSwap);
      }
      __m128i msg = _mm_add_epi32(
          x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRound + 4 * k)));
      state1 = _mm_sha256rnds2_epu32(state1, state0, msg);
      // sha256rnds2 takes only the two low words, so the upper pair is moved down for the second
      // half. The two state registers swap roles at each call and are back in place after both.
      msg = _mm_shuffle_epi32(msg, 0x0E);
      state0 = _mm_sha256rnds2_epu32(state0, state1, msg);
      // Finishes the words for the next pass: k = 3 makes w[16..19], adding w[9..12] from two
      // neighbouring groups, and k = 14 makes the last, w[60..63].
      if (k >= 3 && k <= 14) {
        __m128i& next = m[(k + 1) % 4];
        next = _mm_add_epi32(next, _mm_alignr_epi8(x, m[(k + 3) % 4], 4));
        next = _mm_sha256msg2_epu32(next, x);
      }
      // Begins the group that is needed three passes after this one. It must follow the step
      // above, which still reads prev unchanged.
      if (k >= 1 && k <= 12) {
        __m128i& prev = m[(k + 3) % 4];
        prev = _mm_sha256msg1_epu32(prev, x);
      }
    }
    state0 = _mm_add_epi32(state0, abef);
    state1 = _mm_add_epi32(state1, cdgh);
  }
  // Undoes the regrouping, so that state_ is again in the a to h order that Block and HexDigest
  // use.
  tmp = _mm_shuffle_epi32(state0, 0x1B);       // FEBA
  state1 = _mm_shuffle_epi32(state1, 0xB1);    // DCHG
  state0 = _mm_blend_epi16(tmp, state1, 0xF0); // DCBA
  state1 = _mm_alignr_epi8(state1, tmp, 8);    // HGFE
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), state0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), state1);
}
#endif

}  // namespace

// use_cpu only permits the SHA instructions; the processor must have them as well.
Sha256::Sha256(bool use_cpu)
    : use_cpu_(use_cpu),
      state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f,
             0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

// Between calls buffered_ stays below 64. With 60 bytes held and 10 arriving, 4 complete the block
// and 6 are kept.
void Sha256::Update(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  length_ += size;
  if (buffered_ > 0) {
    size_t take = 64 - buffered_ < size ? 64 - buffered_ : size;
    std::memcpy(buffer_.data() + buffered_, p, take);
    buffered_ += take;
    p += take;
    size -= take;
    // Falling through here would reset buffered_ and lose the bytes held.
    if (buffered_ < 64) return;
    Blocks(buffer_.data(), 1);
    buffered_ = 0;
  }
  Blocks(p, size / 64);
  p += size / 64 * 64;
  size %= 64;
  std::memcpy(buffer_.data(), p, size);
  buffered_ = size;
}

std::string Sha256::HexDigest() {
  // Taken before the padding goes through Update, which adds to length_.
  uint64_t bits = length_ * 8;
  uint8_t pad[72] = {0x80};
  // Pads to 56 bytes past a block boundary, leaving 8 for the length. With 3 bytes held it is 53;
  // with 56 held there is no room, so it is 64, and 64 + 8 fills pad exactly.
  size_t pad_len = (buffered_ < 56 ? 56 : 120) - buffered_;
  for (int i = 0; i < 8; ++i) pad[pad_len + i] = uint8_t(bits >> (56 - 8 * i));
  Update(pad, pad_len + 8);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (uint32_t word : state_) {
    // Highest four bits first, so leading zeros stay and the digest has 64 characters.
    for (int shift = 28; shift >= 0; shift -= 4) out += kHex[(word >> shift) & 15];
  }
  return out;
}

void Sha256::Blocks(const uint8_t* data, size_t count) {
#ifdef VQRVFY_SHA_X86
  if (use_cpu_ && CpuHasSha()) {
    BlocksWithCpu(state_.data(), data, count);
    return;
  }
#endif
  for (; count > 0; --count, data += 64) Block(data);
}

void Sha256::Block(const uint8_t* block) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) {
    // Widened before the shift, since a byte of 0x80 or more shifted by 24 would overflow int.
    w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 |
           uint32_t(block[4 * i + 2]) << 8 | uint32_t(block[4 * i + 3]);
  }
  for (int i = 16; i < 64; ++i) {
    uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3],
           e = state_[4], f = state_[5], g = state_[6], h = state_[7];
  // Eight rounds at a time, the working variables renamed rather than
  // shifted: round i adds into d and leaves the new a in h.
  auto round = [&w](uint32_t x, uint32_t y, uint32_t z, uint32_t& d_,
                    uint32_t e_, uint32_t f_, uint32_t g_, uint32_t& h_, int i) {
    uint32_t t1 = h_ + (Rotr(e_, 6) ^ Rotr(e_, 11) ^ Rotr(e_, 25)) +
                  ((e_ & f_) ^ (~e_ & g_)) + kRound[i] + w[i];
    uint32_t t2 = (Rotr(x, 2) ^ Rotr(x, 13) ^ Rotr(x, 22)) +
                  ((x & y) ^ (x & z) ^ (y & z));
    d_ += t1;
    h_ = t1 + t2;
  };
  // After eight rounds each variable is back under its own name, so the next pass can start alike.
  for (int i = 0; i < 64; i += 8) {
    round(a, b, c, d, e, f, g, h, i);
    round(h, a, b, c, d, e, f, g, i + 1);
    round(g, h, a, b, c, d, e, f, i + 2);
    round(f, g, h, a, b, c, d, e, i + 3);
    round(e, f, g, h, a, b, c, d, i + 4);
    round(d, e, f, g, h, a, b, c, i + 5);
    round(c, d, e, f, g, h, a, b, i + 6);
    round(b, c, d, e, f, g, h, a, i + 7);
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
  state_[5] += f;
  state_[6] += g;
  state_[7] += h;
}

}  // namespace vqrvfy::cli
