// kvqfwbuild: makes a programmer firmware file "TavrinKVQ.KBN" from a version text and a
// plain image, or a damaged one for tests.
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>

#include "platform/Errors.h"
#include "platform/SafeFile.h"
#include "platform/StrToInt.h"
#include "tools/fwbuild/FwBuild.h"

namespace {

// The limits given in this text are not derived from the constants. CheckFirmwareInput applies the
// real limits when the input is checked.
const char* const kUsage =
    "usage: kvqfwbuild --version TEXT --image FILE --end ADDR -o FILE [--seed N]\n"
    "                  [--damage tag|sum|size|end] [--force]\n"
    "  --version TEXT  version text of the file, at most 22 bytes (e.g. V1.21): programmers\n"
    "                  compare it with their name from \" V\" on\n"
    "  --image FILE    the plain firmware image (raw binary), at most 61344 bytes\n"
    "  --end ADDR      end of the upgrade in firmware address units, 0x2001..0xA000; one\n"
    "                  unit is two image bytes, the upgrade starts at 0x2000\n"
    "  -o FILE         the file to write\n"
    "  --seed N        seed of the key material (default 1)\n"
    "  --damage KIND   a damaged file: wrong tag, wrong sum, too large, end address too high\n"
    "  --force         write the file although the input has problems\n"
    "Numbers are decimal or hexadecimal after 0x.\n";

// Thrown by the option parsing and its helpers, and caught in one place. That place prints the
// text together with the usage and exits with status 2.
struct TUsageError {
    std::string text;
};

// Turns a conversion error into a usage error, so a bad number on any option ends with the usage
// text and status 2.
uint32_t Number(const QString& text) {
    try {
        return static_cast<uint32_t>(StrToInt(text));
    } catch (const EConvertError& e) {
        throw TUsageError{e.what()};
    }
}

// The kind must match exactly and in lower case. For example, "Tag" is refused as unknown damage.
TFwDamage DamageKind(const QString& text) {
    if (text == QLatin1String("tag")) return TFwDamage::Tag;
    if (text == QLatin1String("sum")) return TFwDamage::Sum;
    if (text == QLatin1String("size")) return TFwDamage::Size;
    if (text == QLatin1String("end")) return TFwDamage::End;
    throw TUsageError{"unknown damage: " + text.toStdString()};
}

}  // namespace

// Exit status: 2 for a usage error, 1 when the image cannot be read, the checks refuse the input,
// or the output cannot be saved, and 0 once the file is written.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    // Drops the program name, so the loop sees only options.
    args.removeFirst();
    TFwBuildInput input;
    QString imageFile, outFile;
    bool haveVersion = false, haveEnd = false, force = false;
    try {
        while (!args.isEmpty()) {
            const QString opt = args.takeFirst();
            // Takes the next argument as the value, whatever it looks like, so "--version --force"
            // sets the version to "--force". A value missing at the end is a usage error.
            auto value = [&]() {
                if (args.isEmpty()) throw TUsageError{opt.toStdString() + " needs a value"};
                return args.takeFirst();
            };
            if (opt == QLatin1String("--version")) {
                input.Version = value().toStdString();
                haveVersion = true;
            } else if (opt == QLatin1String("--image")) {
                imageFile = value();
            } else if (opt == QLatin1String("--end")) {
                const uint32_t end = Number(value());
                // Only the 16-bit range is enforced here. Whether the end lies within the upgrade
                // range is left to CheckFirmwareInput, which --force can override.
                if (end > 0xFFFF) throw TUsageError{"the end address does not fit 16 bits"};
                input.EndAddr = static_cast<uint16_t>(end);
                haveEnd = true;
            } else if (opt == QLatin1String("-o")) {
                outFile = value();
            } else if (opt == QLatin1String("--seed")) {
                input.Seed = Number(value());
            } else if (opt == QLatin1String("--damage")) {
                input.Damage = DamageKind(value());
            } else if (opt == QLatin1String("--force")) {
                force = true;
            } else {
                throw TUsageError{"unknown option " + opt.toStdString()};
            }
        }
        // An empty --version value still counts as given, and CheckFirmwareInput then reports it.
        // An empty image or output name counts as missing.
        if (!haveVersion || imageFile.isEmpty() || !haveEnd || outFile.isEmpty()) {
            throw TUsageError{"--version, --image, --end and -o are needed"};
        }
    } catch (const TUsageError& e) {
        std::fprintf(stderr, "kvqfwbuild: %s\n%s", e.text.c_str(), kUsage);
        return 2;
    }

    QFile image(imageFile);
    if (!image.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "kvqfwbuild: cannot read %s\n", qPrintable(imageFile));
        return 1;
    }
    // The whole image is read into memory. Its length is checked against kFwMaxDataSize only
    // afterwards, in CheckFirmwareInput.
    const QByteArray bytes = image.readAll();
    input.Image.assign(bytes.begin(), bytes.end());

    const std::vector<std::string> problems = CheckFirmwareInput(input);
    for (const std::string& p : problems) std::fprintf(stderr, "kvqfwbuild: %s\n", p.c_str());
    // Problems are always printed. The file is still written when --force is given or when any
    // damage is requested, since a damaged file is expected to break the rules.
    if (!problems.empty() && !force && input.Damage == TFwDamage::None) {
        std::fprintf(stderr, "kvqfwbuild: nothing written (--force writes it all the same)\n");
        return 1;
    }

    // The image size printed below is the one that was read. With --damage size, the image inside
    // the file is padded beyond that size.
    const std::vector<uint8_t> file = BuildFirmwareFile(input);
    try {
        // SaveFileSafely reports failure by throwing EInOutError. Here that becomes status 1 with
        // its message.
        SaveFileSafely(outFile, QByteArray(reinterpret_cast<const char*>(file.data()),
                                           static_cast<qsizetype>(file.size())));
    } catch (const EInOutError& e) {
        std::fprintf(stderr, "kvqfwbuild: %s\n", e.what());
        return 1;
    }
    std::printf("%s: %zu bytes, version \"%s\", image %zu bytes, end 0x%04X\n", qPrintable(outFile),
                file.size(), input.Version.c_str(), input.Image.size(), input.EndAddr);
    return 0;
}
