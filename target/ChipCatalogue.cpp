/*
 * Defines the chip catalogue as fixed string arrays, one per series, gathered into ChipCatalogue
 * together with a display name and a series code. It also decodes a model's flash size from its
 * name. A model's position in its array is its model index, so reordering an array changes the
 * indices the selection dialog stores. FlashSizeOfName reads the tenth character of the name, with
 * a separate rule for names beginning "HC32F002".
 */
#include "target/ChipCatalogue.h"

namespace {

// Each array is viewed through a span in the catalogue, so its length becomes the series' model
// count without a separate number.
constexpr const char* kF00[] = {"HC32F002C4PZ", "HC32F002C4UZ", "HC32F002D4PZ", "HC32F002D4UZ",
                                "HC32F003C4UA", "HC32F003C4PA", "HC32F003C4PB", "HC32F005C6UA",
                                "HC32F005C6PA", "HC32F005D6UA", "HC32F005C6PB"};
constexpr const char* kF0x0[] = {"HC32F030K8TA", "HC32F030K8UA", "HC32F030J8TA",
                                 "HC32F030E8PA", "HC32F030F8TA", "HC32F030H8TA"};
constexpr const char* kF17[] = {"HC32F170LATA", "HC32F170FAUA", "HC32F170JATA", "HC32F176PATA",
                                "HC32F176JATA", "HC32F176MATA", "HC32F176KATA"};
constexpr const char* kF19[] = {"HC32F190FCUA", "HC32F190JCTA", "HC32F196JCTA",
                                "HC32F196KCTA", "HC32F196MCTA", "HC32F196PCTA"};
constexpr const char* kF4[] = {"HC32F420FAxx", "HC32F420JAxx", "HC32F420KAxx", "HC32F460PETB",
                               "HC32F460PEHB", "HC32F460KETA", "HC32F460PCTB", "HC32F460KEUA",
                               "HC32F460JETA", "HC32F460JEUA", "HC32F460KCTA", "HC32F460JCTA",
                               "HC32F451FExx", "HC32F451KExx", "HC32F451JExx", "HC32F451PExx",
                               "HC32F452FExx", "HC32F452KExx", "HC32F452JExx", "HC32F452PExx"};
constexpr const char* kL07[] = {"HC32L072PATA", "HC32L072KATA", "HC32L072JATA", "HC32L072FAUA",
                                "HC32L073PATA", "HC32L073KATA", "HC32L073JATA"};
constexpr const char* kL11[] = {"HC32L110C6UA", "HC32L110C6PA", "HC32L110B6PA",
                                "HC32L110C4UA", "HC32L110C4PA", "HC32L110B4PA"};
constexpr const char* kL13[] = {"HC32L130J8TA", "HC32L130J8UA", "HC32L136K8TA",
                                "HC32L136F8UA", "HC32L136J8TA", "HC32L136E8PA"};
constexpr const char* kL15[] = {"HC32L150KATA", "HC32L150JATA", "HC32L150FAUA", "HC32L156KATA",
                                "HC32L156JATA"};
constexpr const char* kL16[] = {"HC32L160FAUA", "HC32L160FCUA", "HC32L166JATA", "HC32L166JCTA",
                                "HC32L166KATA", "HC32L166KCTA", "HC32L166MATA", "HC32L166MCTA"};
constexpr const char* kL17[] = {"HC32L170FAUA", "HC32L170JAUA", "HC32L176PATA",
                                "HC32L176MATA", "HC32L176KATA", "HC32L176JATA"};
constexpr const char* kL18[] = {"HC32L180FATH", "HC32L180FCTH", "HC32L180JATH", "HC32L180JCTH",
                                "HC32L186KATH", "HC32L186KCTH", "HC32L186MATH", "HC32L186MCTH"};
constexpr const char* kL19[] = {"HC32L190FCUA", "HC32L190JCUA", "HC32L196PCTA",
                                "HC32L196JCTA", "HC32L196MCTA", "HC32L196KCTA"};
constexpr const char* kF12[] = {"HC32F120H8TA", "HC32F120F8TA", "HC32F120H6TA", "HC32F120F6TA"};
constexpr const char* kF448[] = {"HC32F448FAUI", "HC32F448FCUI", "HC32F448JAUI", "HC32F448JCUI",
                                 "HC32F448JATI", "HC32F448JCTI", "HC32F448KATI", "HC32F448KCTI",
                                 "HC32F448MATI", "HC32F448MCTI"};

}  // namespace

// Lists exactly kChipSeriesCount entries in display order, and a series' row in the dialog is its
// position here. Several series share a series code, for example 0x10 and 0x40.
const std::array<TChipSeries, kChipSeriesCount> ChipCatalogue = {{
    {"HC32F00xxx", 0x00, kF00},
    {"HC32F0x0xxx", 0x10, kF0x0},
    {"HC32F17xxx", 0x40, kF17},
    {"HC32F19xxx", 0x42, kF19},
    {"HC32F4xxxx", 0x30, kF4},
    {"HC32L07xxx", 0x10, kL07},
    {"HC32L11xxx", 0x10, kL11},
    {"HC32L13xxx", 0x10, kL13},
    {"HC32L15xxx", 0x10, kL15},
    {"HC32L16xxx", 0x40, kL16},
    {"HC32L17xxx", 0x40, kL17},
    {"HC32L18xxx", 0x40, kL18},
    {"HC32L19xxx", 0x42, kL19},
    {"HC32F12xxx", 0x20, kF12},
    {"HC32F448xx", 0x80, kF448},
}};

bool IsHC32F002Name(const QString& Name) {
    // A prefix test, so any name starting with those eight characters counts.
    return Name.startsWith(QLatin1String("HC32F002"));
}

uint16_t FlashSizeOfName(const QString& Name) {
    // Names too short to have a tenth character get 1024 KB.
    if (Name.size() < 10) return 1024;
    const QChar tenth = Name.at(9);
    // For these names '4' means 18 KB and any other character 32 KB: "HC32F002C4PZ" has '4' in
    // tenth place, giving 18.
    if (IsHC32F002Name(Name)) return tenth == QLatin1Char('4') ? 18 : 32;
    // Examples: "HC32L110C6UA" has '6' and gives 32 KB, "HC32F460PETB" has 'E' and gives 512, and
    // "HC32F448FAUI" has 'A' and gives 128.
    switch (tenth.unicode()) {
        case '4':
            return 16;
        case '6':
            return 32;
        case '8':
            return 64;
        case 'A':
        case 'B':
            return 128;
        case 'C':
            return 256;
        case 'D':
            return 384;
        case 'E':
            return 512;
        case 'F':
            return 768;
        case 'G':
            return 1024;
        case 'I':
            return 2048;
        case 'K':
            return 3072;
        // Any character not listed gives 1024 KB, the same as a short name.
        default:
            return 1024;
    }
}
