// kvqsim: simulated Tavrin410KVQ programmers on pseudo-terminals. Prints the device path
// of every port (one a line), optionally writes them as a "ConfigTvk.ini", and answers
// the program until it is killed.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <vector>

#include "link/CommandPackets.h"
#include "platform/Errors.h"
#include "platform/StrToInt.h"
#include "target/ConfigRecord.h"
#include "tools/kvqsim/KvqSim.h"

namespace {

// How many leading option bytes the verbose output shows after an option-byte write; it must stay
// within the 128 bytes of TSimChip::OptionBytes, because that many bytes are copied from their
// data.
constexpr int kShownOptionBytes = 16;

// Printed on standard output for --help or -h, and on standard error after a usage error.
const char* const kUsage =
    "usage: kvqsim [--ports N] [--ini FILE] [--verbose] [port options]\n"
    "  --ports N            number of programmers, 1 to 4 (default 1)\n"
    "  --ini FILE           write the ports as a ConfigTvk.ini\n"
    "  --verbose            one line per packet received, on standard error, with the\n"
    "                       control block's CtrlFlags2 and ProtectFlags for program and\n"
    "                       option-byte writes, and the first option bytes that a write\n"
    "                       of them brings\n"
    "Port options apply to every port, or after --port K to port K (1..4) only;\n"
    "--all applies them to every port again.\n"
    "  --name TEXT          device name (default \"Tavrin410KVQ V1.20\"); --name1..--name4 TEXT\n"
    "                       name one port directly\n"
    "  --upgrade-version TEXT  version that a completed firmware upgrade brings: the port\n"
    "                       then names itself \"Tavrin410KVQ \" + TEXT\n"
    "  --progress           progress reports while programming\n"
    "  --bad-check N|every  wrong check word on answer N, or on every answer\n"
    "  --silent CMD[:SUB]   take the command in without acting or answering\n"
    "  --result CMD[:SUB]=CODE  answer the command with this result code\n"
    "  --not-blank          data in the chip's flash\n"
    "  --protected CODE     protected chip (0x10 or 0x13) until erased\n"
    "  --readback-diff ADDR read-back data differ at this chip address\n"
    "  --hangup-after N     hang up at the first packet after answer N\n"
    "  --alone-chips N      after a download, report N good chips worked alone, each with\n"
    "                       its serial number\n"
    "Numbers are decimal or hexadecimal after 0x. SUB is a sub-code of 0x93, or the\n"
    "address of one firmware block of 0xB7 (--result 0xB7:0x2400=0x2C).\n";

// The protection that the control block of a packet tells the chip.
QByteArray ProtectionOfBlock(const QByteArray& packet) {
    // The control block follows the packet header. A packet too short to hold it gives an empty
    // text, so the verbose line ends without the protection fields.
    const int block = kPacketHeaderSize;
    if (packet.size() < block + kControlBlockSize) return QByteArray();
    return QString::asprintf(", CtrlFlags2 0x%02X, ProtectFlags 0x%02X",
                             uint8_t(packet[block + kCbCtrlFlags2]),
                             uint8_t(packet[block + kCbProtectFlags]))
        .toLatin1();
}

// Thrown while parsing. An empty text means help was asked for (usage on stdout, exit 0); any
// other text is an error (message and usage on stderr, exit 2).
struct TUsageError {
    QString text;
};

// Turns a conversion failure of StrToInt into a usage error, so a bad number is reported with the
// usage text.
int Number(const QString& text) {
    try {
        return StrToInt(text);
    } catch (const EConvertError& e) {
        throw TUsageError{e.Message()};
    }
}

// Parses "CMD[:SUB]". For example, "0xB7:0x2400" gives Cmd 0xB7 and Sub 0x2400, and "0x93" leaves
// Sub at -1, which matches every packet of the command. Cmd keeps only its low 8 bits, and any
// part after a second colon is ignored.
TSimCommand Command(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(':'));
    TSimCommand c;
    c.Cmd = static_cast<uint8_t>(Number(parts.at(0)));
    // The mask keeps a given sub non-negative: "-1" becomes 0xFFFF, so a sub that is written out
    // never means every packet.
    if (parts.size() > 1) c.Sub = Number(parts.at(1)) & 0xFFFF;
    return c;
}

using TPortAction = std::function<void(TSimPort&)>;

// Turns one port option into its action; consumes its value from args.
TPortAction PortAction(const QString& option, QStringList& args) {
    // Takes the value from the front of the caller's list, so parsing continues after it.
    auto value = [&]() {
        if (args.isEmpty()) throw TUsageError{option + QStringLiteral(" needs a value")};
        return args.takeFirst();
    };
    // Each branch parses its value here, so a bad number fails before any port exists; the
    // returned action captures only the parsed value and is applied to ports later.
    if (option == QLatin1String("--name")) {
        const QString name = value();
        return [name](TSimPort& p) { p.SetDeviceName(name); };
    }
    if (option == QLatin1String("--upgrade-version")) {
        const QString version = value();
        return [version](TSimPort& p) { p.SetUpgradeVersion(version); };
    }
    if (option == QLatin1String("--progress")) {
        return [](TSimPort& p) { p.SetProgressReports(true); };
    }
    if (option == QLatin1String("--bad-check")) {
        const QString v = value();
        // "every" is tested before Number, which would reject it.
        if (v == QLatin1String("every")) return [](TSimPort& p) { p.SetBadCheckEvery(true); };
        const int n = Number(v);
        return [n](TSimPort& p) { p.SetBadCheckOnAnswer(n); };
    }
    if (option == QLatin1String("--silent")) {
        const TSimCommand c = Command(value());
        return [c](TSimPort& p) { p.SetSilent(c); };
    }
    if (option == QLatin1String("--result")) {
        // For example, "0xB7:0x2400=0x2C" splits into the command part and the code 0x2C; no '='
        // or more than one is rejected.
        const QStringList kv = value().split(QLatin1Char('='));
        if (kv.size() != 2) throw TUsageError{QStringLiteral("--result needs CMD[:SUB]=CODE")};
        const TSimCommand c = Command(kv.at(0));
        const uint8_t code = static_cast<uint8_t>(Number(kv.at(1)));
        return [c, code](TSimPort& p) { p.SetResultFor(c, code); };
    }
    if (option == QLatin1String("--not-blank")) {
        return [](TSimPort& p) { p.SetChipNotBlank(); };
    }
    if (option == QLatin1String("--protected")) {
        const uint8_t code = static_cast<uint8_t>(Number(value()));
        return [code](TSimPort& p) { p.SetProtected(code); };
    }
    if (option == QLatin1String("--readback-diff")) {
        const uint32_t address = static_cast<uint32_t>(Number(value()));
        return [address](TSimPort& p) { p.SetReadBackDiff(address); };
    }
    if (option == QLatin1String("--alone-chips")) {
        const int n = Number(value());
        return [n](TSimPort& p) { p.SetAloneChips(n); };
    }
    if (option == QLatin1String("--hangup-after")) {
        const int n = Number(value());
        return [n](TSimPort& p) { p.SetHangUpAfter(n); };
    }
    // Also reached by --name5 and beyond, which Parse passes through as ordinary options.
    throw TUsageError{QStringLiteral("unknown option ") + option};
}

struct TOptions {
    int ports = 1;
    QString ini;
    bool verbose = false;
    // Kept in command-line order and applied in that order, so a later setter overrides an earlier
    // one for the same port, while --silent and --result add to their lists.
    std::vector<std::pair<int, TPortAction>> actions;  // port index, or -1 for all
};

TOptions Parse(QStringList args) {
    TOptions o;
    // -1 aims the following port options at every port; --port K aims them at index K-1 until
    // --all.
    int scope = -1;
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        auto value = [&]() {
            if (args.isEmpty()) throw TUsageError{option + QStringLiteral(" needs a value")};
            return args.takeFirst();
        };
        if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            // An empty text signals help rather than an error.
            throw TUsageError{};
        } else if (option == QLatin1String("--ports")) {
            o.ports = Number(value());
            if (o.ports < 1 || o.ports > 4) throw TUsageError{QStringLiteral("--ports is 1 to 4")};
        } else if (option == QLatin1String("--ini")) {
            o.ini = value();
        } else if (option == QLatin1String("--verbose") || option == QLatin1String("-v")) {
            o.verbose = true;
        } else if (option == QLatin1String("--port")) {
            // Only the range 1..4 is checked here. A port beyond --ports is accepted, and its
            // actions are dropped when they are applied.
            scope = Number(value()) - 1;
            if (scope < 0 || scope > 3) throw TUsageError{QStringLiteral("--port is 1 to 4")};
        } else if (option == QLatin1String("--all")) {
            scope = -1;
        } else if (option.size() == 7 && option.startsWith(QLatin1String("--name")) &&
                   option.at(6) >= QLatin1Char('1') && option.at(6) <= QLatin1Char('4')) {
            // --name1..--name4 need exactly seven characters with a digit 1 to 4. The value is
            // wrapped in a one-item list for PortAction to consume. The target port is fixed by
            // the digit, whatever the current scope.
            QStringList rest{value()};
            o.actions.emplace_back(option.at(6).digitValue() - 1,
                                   PortAction(QStringLiteral("--name"), rest));
        } else {
            // Every other option takes the current scope, and PortAction consumes its value from
            // args itself.
            o.actions.emplace_back(scope, PortAction(option, args));
        }
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TOptions options;
    try {
        // Drops the program name.
        options = Parse(app.arguments().mid(1));
    } catch (const TUsageError& e) {
        if (!e.text.isEmpty()) std::fprintf(stderr, "kvqsim: %s\n", qPrintable(e.text));
        std::fputs(kUsage, e.text.isEmpty() ? stdout : stderr);
        return e.text.isEmpty() ? 0 : 2;
    }

    // Each port opens its pseudo-terminal when constructed, so a failure is found here, before any
    // option is applied.
    TKvqSim sim(options.ports);
    for (int i = 0; i < sim.PortCount(); ++i) {
        if (!sim.Port(i)->IsOpen()) {
            std::fprintf(stderr, "kvqsim: cannot open a pseudo-terminal\n");
            return 1;
        }
    }
    // Options are applied before the paths are printed and the event loop runs, so every fault is
    // in place before a program can open a terminal.
    for (const auto& [port, action] : options.actions) {
        // Skips actions for a port number above the ports created.
        if (port >= sim.PortCount()) continue;
        for (int i = 0; i < sim.PortCount(); ++i) {
            // A scope of -1 reaches every port; otherwise only the matching index.
            if (port < 0 || port == i) action(*sim.Port(i));
        }
    }
    // Written only when --ini was given; failing to write it ends with exit code 1, like a
    // terminal that cannot be opened.
    if (!options.ini.isEmpty() && !sim.WriteIni(options.ini)) {
        std::fprintf(stderr, "kvqsim: cannot write %s\n", qPrintable(options.ini));
        return 1;
    }
    for (int i = 0; i < sim.PortCount(); ++i) {
        TSimPort* port = sim.Port(i);
        // One device path per line, in port order, numbered from 1 in the messages.
        std::printf("%s\n", qPrintable(port->DevicePath()));
        QObject::connect(port, &TSimPort::HungUp,
                         [i] { std::fprintf(stderr, "kvqsim: port %d hung up\n", i + 1); });
        if (options.verbose) {
            QObject::connect(port, &TSimPort::IdentifyHandled, [i] {
                std::fprintf(stderr, "kvqsim: port %d: identify request\n", i + 1);
            });
            QObject::connect(port, &TSimPort::PacketHandled, [i, port](uint8_t cmd) {
                const QByteArray p = port->LastPacket();
                // Bytes 1 and 2 of the decoded packet, low byte first: bytes 0x02 0x00 give
                // 0x0002.
                const unsigned word = uint8_t(p[1]) | (uint8_t(p[2]) << 8);
                // Protection fields are shown only for option-byte writes and program blocks.
                const bool optionWrite = cmd == CmdChipOp && word == SubWriteOptionBytes;
                std::fprintf(
                    stderr, "kvqsim: port %d: command 0x%02X 0x%04X, %lld bytes%s\n", i + 1, cmd,
                    word, static_cast<long long>(p.size()),
                    optionWrite || cmd == CmdProgramBlock ? ProtectionOfBlock(p).constData() : "");
                // The protection words and fill bytes that the chip took.
                if (optionWrite) {
                    // The signal comes after the packet is handled, so these are the option bytes
                    // the chip now holds.
                    const QByteArray head(
                        reinterpret_cast<const char*>(port->Chip().OptionBytes.data()),
                        kShownOptionBytes);
                    std::fprintf(stderr, "kvqsim: port %d: option bytes 0..%d: %s\n", i + 1,
                                 kShownOptionBytes - 1, head.toHex(' ').toUpper().constData());
                }
            });
        }
    }
    // When stdout is a pipe it is fully buffered, so the paths must be flushed before the event
    // loop blocks or a reader would not see them.
    std::fflush(stdout);
    // Answers packets on the Qt event loop until the process is killed.
    return app.exec();
}
