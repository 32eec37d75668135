// orv-codesign: makes publisher keys, signs installers for the update server and checks them.
#include "CodeSignature.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char *const Usage =
    "usage: orv-codesign keygen PRIVATE-KEY-FILE\n"
    "       orv-codesign public-key PRIVATE-KEY-FILE\n"
    "       orv-codesign sign PRIVATE-KEY-FILE INSTALLER SIGNED-OUTPUT\n"
    "       orv-codesign verify PUBLIC-KEY-HEX FILE\n"
    "\n"
    "keygen writes a new Ed25519 private key (PEM, mode 0600; never over an existing file)\n"
    "and prints its public key. public-key prints the public key of a private key file, as\n"
    "the 64 hexadecimal digits the build setting ORV_UPDATE_PUBLISHER_KEY takes. sign writes\n"
    "the installer followed by its signature trailer to a new file. verify exits 0 only\n"
    "when FILE is signed by that key.\n";

// Loops over short writes and retries a write interrupted by a signal. It returns false on any
// other error, or when write returns 0, and errno keeps the last call's reason.
bool writeAll(int fd, const std::uint8_t *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

int keygen(const char *path)
{
    CodeSignature::PrivateKey key;
    CodeSignature::PublicKey publicKey{};
    std::string error;
    // The key is made and its public half derived before any file is touched, so a failure here
    // leaves nothing on disk.
    if (!CodeSignature::generateKey(&key) || !CodeSignature::publicKeyOf(key, &publicKey)) {
        std::fprintf(stderr, "orv-codesign: cannot make a key\n");
        return 1;
    }
    if (!CodeSignature::writePrivateKeyFile(path, key, &error)) {
        std::fprintf(stderr, "orv-codesign: %s\n", error.c_str());
        return 1;
    }
    // The public key is printed only once the private key file has been written.
    std::printf("%s\n", CodeSignature::toHex(publicKey).c_str());
    return 0;
}

int printPublicKey(const char *path)
{
    CodeSignature::PrivateKey key;
    CodeSignature::PublicKey publicKey{};
    std::string error;
    if (!CodeSignature::readPrivateKeyFile(path, &key, &error)) {
        std::fprintf(stderr, "orv-codesign: %s\n", error.c_str());
        return 1;
    }
    if (!CodeSignature::publicKeyOf(key, &publicKey)) {
        std::fprintf(stderr, "orv-codesign: cannot derive the public key\n");
        return 1;
    }
    std::printf("%s\n", CodeSignature::toHex(publicKey).c_str());
    return 0;
}

int sign(const char *keyPath, const char *input, const char *output)
{
    CodeSignature::PrivateKey key;
    std::string error;
    if (!CodeSignature::readPrivateKeyFile(keyPath, &key, &error)) {
        std::fprintf(stderr, "orv-codesign: %s\n", error.c_str());
        return 1;
    }
    std::vector<std::uint8_t> bytes;
    unsigned mode = 0;
    // The input's permission bits come back in `mode` so that the output can carry them.
    if (!CodeSignature::readRegularFile(input, &bytes, &error, &mode)) {
        std::fprintf(stderr, "orv-codesign: %s\n", error.c_str());
        return 1;
    }
    // A file already ending in the magic is refused, so a trailer never ends up inside the bytes
    // being signed.
    if (CodeSignature::endsWithMagic(bytes.data(), bytes.size())) {
        std::fprintf(stderr, "orv-codesign: %s already ends in a signature\n", input);
        return 1;
    }
    const std::vector<std::uint8_t> trailer =
        CodeSignature::trailerFor(bytes.data(), bytes.size(), key);
    if (trailer.empty()) {
        std::fprintf(stderr, "orv-codesign: signing failed\n");
        return 1;
    }
    // O_EXCL never replaces an existing output. The input's permission bits carry over, so an
    // executable stays executable, and owner read and write are added.
    const int fd = open(output, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode | S_IRUSR | S_IWUSR);
    if (fd < 0) {
        std::fprintf(stderr, "orv-codesign: %s: %s\n", output, std::strerror(errno));
        return 1;
    }
    // The chain stops at the first failing step. fsync puts the data on disk before success is
    // reported.
    const bool written = writeAll(fd, bytes.data(), bytes.size()) &&
                         writeAll(fd, trailer.data(), trailer.size()) && fsync(fd) == 0;
    // close runs even after a failed write, and any failure removes the partial output so that no
    // unsigned or truncated file is left behind.
    if (close(fd) != 0 || !written) {
        std::fprintf(stderr, "orv-codesign: %s: %s\n", output, std::strerror(errno));
        unlink(output);
        return 1;
    }
    return 0;
}

// Exits 2 for a malformed key and 1 for every verdict except Valid; the verdict is printed either
// way.
int verify(const char *keyHex, const char *path)
{
    CodeSignature::PublicKey publicKey{};
    if (!CodeSignature::parseHex(keyHex, &publicKey)) {
        std::fprintf(stderr, "orv-codesign: the public key must be 64 hexadecimal digits\n");
        return 2;
    }
    const CodeSignature::Verdict verdict = CodeSignature::verifyFile(path, publicKey);
    std::printf("%s: %s\n", path, CodeSignature::describe(verdict));
    return verdict == CodeSignature::Verdict::Valid ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "keygen" && argc == 3)
        return keygen(argv[2]);
    if (command == "public-key" && argc == 3)
        return printPublicKey(argv[2]);
    if (command == "sign" && argc == 5)
        return sign(argv[2], argv[3], argv[4]);
    if (command == "verify" && argc == 4)
        return verify(argv[2], argv[3]);
    // Only an explicit request for help prints the usage to stdout with status 0. An unknown
    // command or a wrong argument count prints it to stderr and exits 2.
    const bool asked = command == "--help" || command == "-h" || command == "help";
    std::fputs(Usage, asked ? stdout : stderr);
    return asked ? 0 : 2;
}
