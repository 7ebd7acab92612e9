#pragma once
// The legacy session's stream cipher: an RC4 relative whose index also takes in
// the previous plaintext byte, so that a changed byte alters every later
// keystream byte, and whose frames end with ten check bytes from the same state.
#include <stdint.h>

struct LegacyStream {
    enum { kStateBytes = 259, kCheckBytes = 10 };

    uint8_t s[256];
    uint8_t i;
    uint8_t j;
    uint8_t f;  // last plaintext byte of the previous frame

    // Keys the state with n key bytes (n >= 1) and drops `drop` steps. j runs on
    // from the key schedule into the drop loop.
    void schedule(const uint8_t* key, uint32_t n, uint32_t drop);
    uint8_t step(uint8_t feedback);
    // Encrypts (or decrypts) in place, feeding each plaintext byte back.
    void encrypt(uint8_t* data, uint32_t n);
    void decrypt(uint8_t* data, uint32_t n);
    // Stirs the state once more and writes the ten check bytes of the frame.
    void check(uint8_t* out);

    // The 259-byte form: S, i, j, f.
    void save(uint8_t* out) const;
    void load(const uint8_t* in);
};
