#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Stand-in for the platform's code-signature check of downloaded installers.
//
// A signed installer is the installer's own bytes followed by a trailer: the 64-byte Ed25519
// signature of those bytes, then a fixed 16-byte magic. The publisher's public key is
// configured by the build. The check never changes the file: what was verified is what gets
// started, trailer included, so an installer must not mind trailing bytes (a shell script
// ends in "exit", an archive has its own length).
namespace CodeSignature {

constexpr std::size_t KeySize = 32;
constexpr std::size_t SignatureSize = 64;
constexpr std::size_t MagicSize = 16;
constexpr std::size_t TrailerSize = SignatureSize + MagicSize;
extern const std::uint8_t Magic[MagicSize];

using PublicKey = std::array<std::uint8_t, KeySize>;

// The secret half (the Ed25519 seed); wiped when it goes out of scope.
struct PrivateKey
{
    std::array<std::uint8_t, KeySize> seed{};
    PrivateKey() = default;
    PrivateKey(const PrivateKey &other) = default;
    PrivateKey &operator=(const PrivateKey &other) = default;
    ~PrivateKey();
};

enum class Verdict
{
    Valid,
    Unreadable,  // missing, not a regular file, or a read error
    NoTrailer,   // too short, or no magic at the end: unsigned, truncated or empty
    BadSignature // signed, but not by this key, or changed since
};

const char *describe(Verdict verdict);

// True when the bytes end in the trailer's magic, signed or not by any key.
bool endsWithMagic(const std::uint8_t *data, std::size_t size);

// The signed form: `data` is the installer followed by its trailer.
Verdict verify(const std::uint8_t *data, std::size_t size, const PublicKey &publisher);
Verdict verifyFile(const std::string &path, const PublicKey &publisher);

// The whole of a regular file, read to its end: the file as it is now, not as its size said
// a moment before. On failure `error` holds the path and the reason. `permissions`, when
// given, receives the file's permission bits.
bool readRegularFile(const std::string &path, std::vector<std::uint8_t> *bytes, std::string *error,
                     unsigned *permissions = nullptr);

// The trailer to append to an installer; empty when signing fails.
std::vector<std::uint8_t> trailerFor(const std::uint8_t *data, std::size_t size,
                                     const PrivateKey &key);

bool generateKey(PrivateKey *key);
bool publicKeyOf(const PrivateKey &key, PublicKey *publicKey);

// A public key as 64 hexadecimal digits, the form the build setting holds.
bool parseHex(const std::string &text, PublicKey *key);
std::string toHex(const PublicKey &key);

// Private keys on disk: PEM (PKCS#8), as common tools write them. A new file is created
// with mode 0600 and never overwrites one that exists.
bool readPrivateKeyFile(const std::string &path, PrivateKey *key, std::string *error);
bool writePrivateKeyFile(const std::string &path, const PrivateKey &key, std::string *error);

} // namespace CodeSignature
