/*
 * Signs and checks files with Ed25519 through OpenSSL, using a trailer appended to the signed
 * bytes: the signature over everything before it, then the Magic bytes. trailerFor builds that
 * trailer, and verify checks it against a publisher's key. verifyFile first loads the file through
 * readRegularFile. The other functions create keys, derive public keys, load and store keys, and
 * convert them to and from hex. Most functions that call OpenSSL clear its error queue before
 * returning, so a later opensslError reports only its own failure.
 */
#include "CodeSignature.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace CodeSignature {

const std::uint8_t Magic[MagicSize] = {'O', 'R', 'V', '-', 'E', 'D', '2', '5',
                                       '5', '1', '9', '-', 'S', 'I', 'G', '1'};

namespace {

// These deleters free keys and contexts on every return path.
struct PkeyFree
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// Builds an Ed25519 key from the raw seed; null when OpenSSL refuses it.
Pkey privatePkey(const PrivateKey &key)
{
    return Pkey(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, key.seed.data(), key.seed.size()));
}

// Adds OpenSSL's reason for the oldest queued error, if any, then empties the queue.
std::string opensslError(const char *what)
{
    std::string text(what);
    const unsigned long code = ERR_get_error();
    if (code != 0) {
        char reason[256] = {};
        ERR_error_string_n(code, reason, sizeof(reason));
        text += ": ";
        text += reason;
    }
    ERR_clear_error();
    return text;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

PrivateKey::~PrivateKey()
{
    // OPENSSL_cleanse wipes the seed so the key bytes do not remain in freed memory.
    OPENSSL_cleanse(seed.data(), seed.size());
}

const char *describe(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Valid:
        return "signature valid";
    case Verdict::Unreadable:
        return "file cannot be read";
    case Verdict::NoTrailer:
        return "file is not signed";
    case Verdict::BadSignature:
        return "signature does not match the publisher";
    }
    // Reached only for a value outside the listed enumerators.
    return "unknown";
}

bool endsWithMagic(const std::uint8_t *data, std::size_t size)
{
    return size >= MagicSize && std::memcmp(data + size - MagicSize, Magic, MagicSize) == 0;
}

Verdict verify(const std::uint8_t *data, std::size_t size, const PublicKey &publisher)
{
    // Anything shorter than a trailer, or lacking the magic at its very end, counts as unsigned
    // rather than as a bad signature.
    if (size < TrailerSize || !endsWithMagic(data, size))
        return Verdict::NoTrailer;
    const std::size_t signedSize = size - TrailerSize;
    const std::uint8_t *signature = data + signedSize;

    // A key OpenSSL rejects, or any failed step, gives BadSignature; Ed25519 signs the message
    // itself, so the init call gets no digest.
    const Pkey key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publisher.data(), publisher.size()));
    const MdCtx context(EVP_MD_CTX_new());
    const bool valid =
        key && context &&
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestVerify(context.get(), signature, SignatureSize, data, signedSize) == 1;
    ERR_clear_error();
    return valid ? Verdict::Valid : Verdict::BadSignature;
}

bool readRegularFile(const std::string &path, std::vector<std::uint8_t> *bytes, std::string *error,
                     unsigned *permissions)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat status = {};
    // fstat on the open descriptor checks the same file that is then read, whatever the path names
    // later.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        *error = path + ": not a regular file";
        return false;
    }
    // Starts from the reported size and grows by 65536 whenever the buffer is full, until a read
    // returns 0. For a 100-byte file, 100 bytes are read, the buffer grows to 65636, the next read
    // returns 0, and the result is cut back to 100.
    bytes->resize(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    for (;;) {
        if (done == bytes->size())
            bytes->resize(bytes->size() + 65536);
        const ssize_t got = read(fd, bytes->data() + done, bytes->size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *error = path + ": " + std::strerror(errno);
            close(fd);
            bytes->clear();
            return false;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    close(fd);
    bytes->resize(done);
    if (permissions)
        *permissions = status.st_mode & 0777;
    return true;
}

Verdict verifyFile(const std::string &path, const PublicKey &publisher)
{
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!readRegularFile(path, &bytes, &error))
        return Verdict::Unreadable;
    return verify(bytes.data(), bytes.size(), publisher);
}

std::vector<std::uint8_t> trailerFor(const std::uint8_t *data, std::size_t size,
                                     const PrivateKey &key)
{
    const Pkey pkey = privatePkey(key);
    const MdCtx context(EVP_MD_CTX_new());
    std::vector<std::uint8_t> trailer(TrailerSize);
    std::size_t signatureSize = SignatureSize;
    // The signature fills the first SignatureSize bytes of the trailer; any other length from
    // OpenSSL counts as failure.
    const bool signedOk =
        pkey && context &&
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) == 1 &&
        EVP_DigestSign(context.get(), trailer.data(), &signatureSize, data, size) == 1 &&
        signatureSize == SignatureSize;
    ERR_clear_error();
    // An empty vector tells the caller that signing failed.
    if (!signedOk)
        return {};
    std::memcpy(trailer.data() + SignatureSize, Magic, MagicSize);
    return trailer;
}

bool generateKey(PrivateKey *key)
{
    // Ed25519 accepts any bytes as a seed, so random bytes need no further check.
    return RAND_priv_bytes(key->seed.data(), static_cast<int>(key->seed.size())) == 1;
}

bool publicKeyOf(const PrivateKey &key, PublicKey *publicKey)
{
    const Pkey pkey = privatePkey(key);
    // size carries the buffer length in and the written length out; anything short of a full key
    // fails.
    std::size_t size = publicKey->size();
    const bool ok = pkey &&
                    EVP_PKEY_get_raw_public_key(pkey.get(), publicKey->data(), &size) == 1 &&
                    size == publicKey->size();
    ERR_clear_error();
    return ok;
}

bool parseHex(const std::string &text, PublicKey *key)
{
    if (text.size() != 2 * KeySize)
        return false;
    // Digits are decoded into a temporary, so *key changes only when every digit is valid; "0aFF"
    // yields 0x0a then 0xff.
    PublicKey parsed{};
    for (std::size_t i = 0; i < KeySize; ++i) {
        const int high = hexDigit(text[2 * i]);
        const int low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        parsed[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    *key = parsed;
    return true;
}

std::string toHex(const PublicKey &key)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : key) {
        // High nibble first, in lower case; parseHex reads this back.
        text += digits[byte >> 4];
        text += digits[byte & 0x0f];
    }
    return text;
}

bool readPrivateKeyFile(const std::string &path, PrivateKey *key, std::string *error)
{
    // The "e" in the mode is glibc's close-on-exec flag.
    FILE *file = std::fopen(path.c_str(), "re");
    if (!file) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    const Pkey pkey(PEM_read_PrivateKey(file, nullptr, nullptr, nullptr));
    std::fclose(file);
    if (!pkey) {
        *error = opensslError((path + ": not a PEM private key").c_str());
        return false;
    }
    // Other key types are refused before the raw seed is extracted.
    if (EVP_PKEY_get_id(pkey.get()) != EVP_PKEY_ED25519) {
        *error = path + ": not an Ed25519 key";
        return false;
    }
    std::size_t size = key->seed.size();
    if (EVP_PKEY_get_raw_private_key(pkey.get(), key->seed.data(), &size) != 1 ||
        size != key->seed.size()) {
        *error = opensslError((path + ": cannot read the key").c_str());
        return false;
    }
    return true;
}

bool writePrivateKeyFile(const std::string &path, const PrivateKey &key, std::string *error)
{
    const Pkey pkey = privatePkey(key);
    if (!pkey) {
        *error = opensslError("cannot build the key");
        return false;
    }
    // O_EXCL refuses an existing file and O_NOFOLLOW refuses a symbolic link; the new file is
    // readable and writable by its owner only.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    // Once fdopen succeeds, the FILE owns the descriptor, so only fclose closes it.
    FILE *file = fdopen(fd, "w");
    if (!file) {
        *error = path + ": " + std::strerror(errno);
        close(fd);
        // The file created above is removed, so no empty or partial key file is left.
        unlink(path.c_str());
        return false;
    }
    // The key is written as unencrypted PEM.
    const bool written =
        PEM_write_PrivateKey(file, pkey.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // fclose is checked too, because buffered data may only reach the file there.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        *error = opensslError((path + ": cannot write the key").c_str());
        unlink(path.c_str());
        return false;
    }
    return true;
}

} // namespace CodeSignature
