// The code-signature check of downloaded installers: what it accepts and refuses, its key
// files, and the signing tool as releases use it.
#include "CodeSignature.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using CodeSignature::Verdict;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A small shell script used as the installer; its signed copy can still be run as a script.
const std::string Script = "#!/bin/sh\necho installed\nexit 0\n";

struct Keys
{
    CodeSignature::PrivateKey secret;
    CodeSignature::PublicKey publicKey{};
};

// EXPECT rather than ASSERT: a failed step is reported, and the test goes on with whatever keys
// were made.
Keys makeKeys()
{
    Keys keys;
    EXPECT_TRUE(CodeSignature::generateKey(&keys.secret));
    EXPECT_TRUE(CodeSignature::publicKeyOf(keys.secret, &keys.publicKey));
    return keys;
}

// The signed copy is the unchanged installer followed by a trailer of exactly TrailerSize bytes.
Bytes signedCopy(const Bytes &installer, const Keys &keys)
{
    Bytes out = installer;
    const Bytes trailer =
        CodeSignature::trailerFor(installer.data(), installer.size(), keys.secret);
    EXPECT_EQ(trailer.size(), CodeSignature::TrailerSize);
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
}

// A private folder of the test's own.
class TempDir
{
public:
    TempDir()
    {
        char pattern[] = "/tmp/orv-codesign-test-XXXXXX";
        // mkdtemp replaces the X's and creates the folder with owner-only access.
        m_path = mkdtemp(pattern);
    }
    // Removes the folder and everything the test wrote into it.
    ~TempDir() { std::system(("rm -rf '" + m_path + "'").c_str()); }
    std::string file(const std::string &name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

void writeFile(const std::string &path, const Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Case
{
    const char *name;
    // Turns a good signed installer (and the right key) into what the check is given.
    std::function<void(Bytes &signedBytes, CodeSignature::PublicKey &key)> change;
    Verdict expected;
};

class Verify : public ::testing::TestWithParam<Case>
{
};

// Each case goes through both the memory check and the file check, which must agree and leave the
// file's bytes as they were.
TEST_P(Verify, FromMemoryAndFromFile)
{
    const Keys keys = makeKeys();
    Bytes bytes = signedCopy(Bytes(Script.begin(), Script.end()), keys);
    CodeSignature::PublicKey key = keys.publicKey;
    GetParam().change(bytes, key);

    EXPECT_EQ(CodeSignature::verify(bytes.data(), bytes.size(), key), GetParam().expected);
    TempDir dir;
    writeFile(dir.file("installer"), bytes);
    const Bytes before = readFile(dir.file("installer"));
    EXPECT_EQ(CodeSignature::verifyFile(dir.file("installer"), key), GetParam().expected);
    EXPECT_EQ(readFile(dir.file("installer")), before); // the check leaves the file as it is
}

INSTANTIATE_TEST_SUITE_P(
    Installers, Verify,
    ::testing::Values(
        Case{"good", [](Bytes &, CodeSignature::PublicKey &) {}, Verdict::Valid},
        Case{"tamperedInstallerByte", [](Bytes &b, CodeSignature::PublicKey &) { b[12] ^= 0x01; },
             Verdict::BadSignature},
        Case{"tamperedSignatureByte",
             [](Bytes &b, CodeSignature::PublicKey &) {
                 // Flipping the first trailer byte still gives BadSignature, not NoTrailer, so
                 // that byte is not what marks a trailer as present.
                 b[b.size() - CodeSignature::TrailerSize] ^= 0x80;
             },
             Verdict::BadSignature},
        Case{"byteAddedBeforeTrailer",
             [](Bytes &b, CodeSignature::PublicKey &) {
                 // One extra byte before the trailer changes the signed part while the trailer
                 // stays whole.
                 b.insert(b.end() - CodeSignature::TrailerSize, '\n');
             },
             Verdict::BadSignature},
        Case{"wrongKey", [](Bytes &, CodeSignature::PublicKey &k) { k = makeKeys().publicKey; },
             Verdict::BadSignature},
        Case{"noTrailer",
             [](Bytes &b, CodeSignature::PublicKey &) { b.assign(Script.begin(), Script.end()); },
             Verdict::NoTrailer},
        Case{"truncated", [](Bytes &b, CodeSignature::PublicKey &) { b.pop_back(); },
             Verdict::NoTrailer},
        Case{"trailerOnlyWithoutInstaller",
             [](Bytes &b, CodeSignature::PublicKey &) {
                 // Keeps the trailer of the 32-byte script but no installer, so the signature is
                 // checked against empty content and fails.
                 b.erase(b.begin(), b.end() - CodeSignature::TrailerSize);
             },
             Verdict::BadSignature},
        Case{"shorterThanTrailer",
             [](Bytes &b, CodeSignature::PublicKey &) {
                 // With only MagicSize bytes left, the input is shorter than a trailer and is not
                 // taken as signed.
                 b.erase(b.begin(), b.end() - CodeSignature::MagicSize);
             },
             Verdict::NoTrailer},
        Case{"empty", [](Bytes &b, CodeSignature::PublicKey &) { b.clear(); }, Verdict::NoTrailer}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// Unlike the trailer-only case, a trailer made for empty content is valid.
TEST(CodeSignature, EmptyInstallerCanBeSigned)
{
    const Keys keys = makeKeys();
    const Bytes bytes = signedCopy(Bytes(), keys);
    EXPECT_EQ(CodeSignature::verify(bytes.data(), bytes.size(), keys.publicKey), Verdict::Valid);
}

TEST(CodeSignature, UnreadableFiles)
{
    const Keys keys = makeKeys();
    TempDir dir;
    // A missing path and a folder both give Unreadable, not NoTrailer.
    EXPECT_EQ(CodeSignature::verifyFile(dir.file("missing"), keys.publicKey), Verdict::Unreadable);
    mkdir(dir.file("folder").c_str(), 0700);
    EXPECT_EQ(CodeSignature::verifyFile(dir.file("folder"), keys.publicKey), Verdict::Unreadable);
}

TEST(CodeSignature, LargeInstallerFromFile)
{
    // Bigger than one read, and not a multiple of it.
    const Keys keys = makeKeys();
    // 3 × 65536 + 17 = 196625 bytes, filled with i × 7 truncated to a byte, so no two neighbouring
    // bytes are equal.
    Bytes installer(3 * 65536 + 17);
    for (std::size_t i = 0; i < installer.size(); ++i)
        installer[i] = std::uint8_t(i * 7);
    TempDir dir;
    writeFile(dir.file("big"), signedCopy(installer, keys));
    EXPECT_EQ(CodeSignature::verifyFile(dir.file("big"), keys.publicKey), Verdict::Valid);
}

TEST(CodeSignature, HexKeys)
{
    const Keys keys = makeKeys();
    const std::string hex = CodeSignature::toHex(keys.publicKey);
    // 64 hex digits, two per byte of the key.
    EXPECT_EQ(hex.size(), 64u);
    CodeSignature::PublicKey parsed{};
    ASSERT_TRUE(CodeSignature::parseHex(hex, &parsed));
    EXPECT_EQ(parsed, keys.publicKey);
    std::string upper = hex;
    for (char &c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_TRUE(CodeSignature::parseHex(upper, &parsed));
    EXPECT_EQ(parsed, keys.publicKey);

    const CodeSignature::PublicKey untouched = parsed;
    // Rejected: empty, 63 or 65 digits, a non-hex digit, and a trailing space; each failure leaves
    // the output key unchanged.
    for (const std::string &bad :
         {std::string(), hex.substr(1), hex + "0", "g" + hex.substr(1), hex.substr(0, 63) + " "}) {
        EXPECT_FALSE(CodeSignature::parseHex(bad, &parsed)) << bad;
        EXPECT_EQ(parsed, untouched);
    }
}

TEST(CodeSignature, PrivateKeyFiles)
{
    const Keys keys = makeKeys();
    TempDir dir;
    std::string error;
    ASSERT_TRUE(CodeSignature::writePrivateKeyFile(dir.file("key.pem"), keys.secret, &error))
        << error;
    struct stat status = {};
    ASSERT_EQ(stat(dir.file("key.pem").c_str(), &status), 0);
    // The key file is written readable and writable by its owner only.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    CodeSignature::PrivateKey read;
    ASSERT_TRUE(CodeSignature::readPrivateKeyFile(dir.file("key.pem"), &read, &error)) << error;
    EXPECT_EQ(read.seed, keys.secret.seed);

    // Never over a file that is already there.
    EXPECT_FALSE(CodeSignature::writePrivateKeyFile(dir.file("key.pem"), keys.secret, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readFile(dir.file("key.pem")).size(), std::size_t(status.st_size));

    writeFile(dir.file("junk.pem"), Bytes{'n', 'o', 'p', 'e'});
    EXPECT_FALSE(CodeSignature::readPrivateKeyFile(dir.file("junk.pem"), &read, &error));
    EXPECT_FALSE(CodeSignature::readPrivateKeyFile(dir.file("missing.pem"), &read, &error));
}

// Returns the command's exit code with stderr merged into the output, or -1 when popen fails or
// the command did not exit normally.
int run(const std::string &command, std::string *output = nullptr)
{
    FILE *pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe))
        text += buffer;
    const int status = pclose(pipe);
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CodeSignTool, KeygenSignVerify)
{
    TempDir dir;
    const std::string tool = ORV_CODESIGN_BIN;
    std::string publicHex;
    ASSERT_EQ(run(tool + " keygen " + dir.file("key.pem"), &publicHex), 0) << publicHex;
    // keygen prints the public key in hex; trailing newlines are dropped so it can be used as an
    // argument.
    publicHex.erase(publicHex.find_last_not_of('\n') + 1);
    std::string printed;
    ASSERT_EQ(run(tool + " public-key " + dir.file("key.pem"), &printed), 0);
    EXPECT_EQ(printed, publicHex + "\n");

    writeFile(dir.file("installer.sh"), Bytes(Script.begin(), Script.end()));
    chmod(dir.file("installer.sh").c_str(), 0755);
    ASSERT_EQ(run(tool + " sign " + dir.file("key.pem") + " " + dir.file("installer.sh") + " " +
                  dir.file("signed.sh")),
              0);
    const Bytes signedBytes = readFile(dir.file("signed.sh"));
    // The signed file is the script byte for byte followed by exactly one trailer.
    ASSERT_EQ(signedBytes.size(), Script.size() + CodeSignature::TrailerSize);
    EXPECT_EQ(std::string(signedBytes.begin(), signedBytes.begin() + long(Script.size())), Script);

    EXPECT_EQ(run(tool + " verify " + publicHex + " " + dir.file("signed.sh")), 0);
    // Exit code 1 means the file has no signature; 2 at 1046 and 1047 marks a bad key argument or
    // no command.
    EXPECT_EQ(run(tool + " verify " + publicHex + " " + dir.file("installer.sh")), 1);
    // The trailer does not stop the script from running as it is.
    std::string ran;
    // The script ends at "exit 0", so the shell never reaches the trailer bytes.
    EXPECT_EQ(run(dir.file("signed.sh"), &ran), 0);
    EXPECT_EQ(ran, "installed\n");

    // No second signature, no overwriting, no key from nowhere.
    EXPECT_NE(run(tool + " sign " + dir.file("key.pem") + " " + dir.file("signed.sh") + " " +
                  dir.file("twice.sh")),
              0);
    // Signing refuses to overwrite an existing output, and the check at 1042 confirms the file
    // kept its bytes.
    EXPECT_NE(run(tool + " sign " + dir.file("key.pem") + " " + dir.file("installer.sh") + " " +
                  dir.file("signed.sh")),
              0);
    EXPECT_EQ(readFile(dir.file("signed.sh")), signedBytes);
    EXPECT_NE(run(tool + " sign " + dir.file("none.pem") + " " + dir.file("installer.sh") + " " +
                  dir.file("other.sh")),
              0);
    EXPECT_EQ(run(tool + " verify nothex " + dir.file("signed.sh")), 2);
    EXPECT_EQ(run(tool), 2);
}

} // namespace
