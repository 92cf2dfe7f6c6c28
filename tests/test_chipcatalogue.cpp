// Every catalogue model chosen through the chip dialog: the codes, sizes, flag bytes,
// per-model words, address range and RAM loader image it ends with. The expected values
// are written out per model so that a mistyped name or code in the catalogue shows.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <vector>

#include "link/RamLoaderImages.h"
#include "support/MainFixture.h"
#include "target/SharedRecords.h"

namespace {

// Names the RAM loader image a model should end with. ImageOf maps each value to that image's data
// pointer and expected length.
enum Ram { R0, R1, R2, R18 };

// One catalogue row: where the dialog lists the model, and each per-model value the chip
// parameters, control settings and image ranges must hold once it is chosen.
struct Model {
    // Index into kSeriesNames, and also the row selected in the dialog's series list.
    int series;
    const char* name;
    // Expected ChipSeriesCode. Codes repeat across series (0x10 appears in five of them), so only
    // name and series together single out a model.
    uint8_t code;
    // Expected ChipModelIndex. It is not always counted from 0: the 18 KB HC32F00xxx rows start at
    // 0x80, and the HC32L16xxx and HC32L18xxx rows start at 0x40.
    uint8_t index;
    // Flash size in KB, expected in both FlashSizeKB and ProgSizeKB. validEnd is kb * 1024 - 1;
    // for example 18 * 1024 = 0x4800 gives 0x47FF.
    uint16_t kb;
    // Expected in CtrlSettings.CtrlFlags2, not in ChipParams like most of the other bytes.
    uint8_t flags2;
    uint8_t chipFlags;
    uint8_t group;
    // Expected CtrlSettings.BslBaudIndex: 1 for the HC32F00xxx and HC32L11xxx rows, 2 for all
    // others.
    uint8_t baud;
    // Compared with ChipWordA and ChipWordB. Only HC32F00xxx (0x01FF, 0x0000) and HC32L11xxx
    // (0xFFFF, 0x0000) have a pair other than 0xFFFF, 0xFFFF.
    uint16_t wordA;
    uint16_t wordB;
    // Expected as both ValidEndAddr and ImageEndAddr, while ImageStartAddr is expected to be 0 for
    // every row.
    uint32_t validEnd;
    Ram ram;
};

// clang-format off
const Model kModels[] = {
    // "HC32F00xxx"
    {0, "HC32F002C4PZ", 0x00, 0x80, 18, 0x80, 0x00, 0, 1, 0x01FF, 0x0000, 0x47FF, R1},
    {0, "HC32F002C4UZ", 0x00, 0x81, 18, 0x80, 0x00, 0, 1, 0x01FF, 0x0000, 0x47FF, R1},
    {0, "HC32F002D4PZ", 0x00, 0x82, 18, 0x80, 0x00, 0, 1, 0x01FF, 0x0000, 0x47FF, R1},
    {0, "HC32F002D4UZ", 0x00, 0x83, 18, 0x80, 0x00, 0, 1, 0x01FF, 0x0000, 0x47FF, R1},
    {0, "HC32F003C4UA", 0x00, 0x04, 16, 0x00, 0x80, 0, 1, 0x01FF, 0x0000, 0x3FFF, R1},
    {0, "HC32F003C4PA", 0x00, 0x05, 16, 0x00, 0x80, 0, 1, 0x01FF, 0x0000, 0x3FFF, R1},
    {0, "HC32F003C4PB", 0x00, 0x06, 16, 0x00, 0x80, 0, 1, 0x01FF, 0x0000, 0x3FFF, R1},
    {0, "HC32F005C6UA", 0x00, 0x07, 32, 0x00, 0x80, 0, 1, 0x01FF, 0x0000, 0x7FFF, R1},
    {0, "HC32F005C6PA", 0x00, 0x08, 32, 0x00, 0x80, 0, 1, 0x01FF, 0x0000, 0x7FFF, R1},
    {0, "HC32F005D6UA", 0x00, 0x09, 32, 0x00, 0x80, 0, 1, 0x01FF, 0x0000, 0x7FFF, R1},
    {0, "HC32F005C6PB", 0x00, 0x0A, 32, 0x00, 0x80, 0, 1, 0x01FF, 0x0000, 0x7FFF, R1},
    // "HC32F0x0xxx"
    {1, "HC32F030K8TA", 0x10, 0x00, 64, 0x00, 0x80, 0, 2, 0xFFFF, 0xFFFF, 0xFFFF, R2},
    {1, "HC32F030K8UA", 0x10, 0x01, 64, 0x00, 0x80, 0, 2, 0xFFFF, 0xFFFF, 0xFFFF, R2},
    {1, "HC32F030J8TA", 0x10, 0x02, 64, 0x00, 0x80, 0, 2, 0xFFFF, 0xFFFF, 0xFFFF, R2},
    {1, "HC32F030E8PA", 0x10, 0x03, 64, 0x00, 0x80, 0, 2, 0xFFFF, 0xFFFF, 0xFFFF, R2},
    {1, "HC32F030F8TA", 0x10, 0x04, 64, 0x00, 0x80, 0, 2, 0xFFFF, 0xFFFF, 0xFFFF, R2},
    {1, "HC32F030H8TA", 0x10, 0x05, 64, 0x00, 0x80, 0, 2, 0xFFFF, 0xFFFF, 0xFFFF, R2},
    // "HC32F17xxx"
    {2, "HC32F170LATA", 0x40, 0x00, 128, 0x00, 0x20, 4, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R2},
    {2, "HC32F170FAUA", 0x40, 0x01, 128, 0x00, 0x20, 4, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R2},
    {2, "HC32F170JATA", 0x40, 0x02, 128, 0x00, 0x20, 4, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R2},
    {2, "HC32F176PATA", 0x40, 0x03, 128, 0x00, 0x20, 4, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R2},
    {2, "HC32F176JATA", 0x40, 0x04, 128, 0x00, 0x20, 4, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R2},
    {2, "HC32F176MATA", 0x40, 0x05, 128, 0x00, 0x20, 4, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R2},
    {2, "HC32F176KATA", 0x40, 0x06, 128, 0x00, 0x20, 4, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R2},
    // "HC32F19xxx"
    {3, "HC32F190FCUA", 0x42, 0x00, 256, 0x08, 0x20, 4, 2, 0xFFFF, 0xFFFF, 0x3FFFF, R2},
    {3, "HC32F190JCTA", 0x42, 0x01, 256, 0x08, 0x20, 4, 2, 0xFFFF, 0xFFFF, 0x3FFFF, R2},
    {3, "HC32F196JCTA", 0x42, 0x02, 256, 0x08, 0x20, 4, 2, 0xFFFF, 0xFFFF, 0x3FFFF, R2},
    {3, "HC32F196KCTA", 0x42, 0x03, 256, 0x08, 0x20, 4, 2, 0xFFFF, 0xFFFF, 0x3FFFF, R2},
    {3, "HC32F196MCTA", 0x42, 0x04, 256, 0x08, 0x20, 4, 2, 0xFFFF, 0xFFFF, 0x3FFFF, R2},
    {3, "HC32F196PCTA", 0x42, 0x05, 256, 0x08, 0x20, 4, 2, 0xFFFF, 0xFFFF, 0x3FFFF, R2},
    // "HC32F4xxxx"
    {4, "HC32F420FAxx", 0x32, 0x00, 128, 0x00, 0x10, 0, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R2},
    {4, "HC32F420JAxx", 0x32, 0x01, 128, 0x00, 0x10, 0, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R2},
    {4, "HC32F420KAxx", 0x32, 0x02, 128, 0x00, 0x10, 0, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R2},
    {4, "HC32F460PETB", 0x30, 0x03, 512, 0x00, 0x10, 0, 2, 0xFFFF, 0xFFFF, 0x7FFFF, R2},
    {4, "HC32F460PEHB", 0x30, 0x04, 512, 0x00, 0x10, 0, 2, 0xFFFF, 0xFFFF, 0x7FFFF, R2},
    {4, "HC32F460KETA", 0x30, 0x05, 512, 0x00, 0x10, 0, 2, 0xFFFF, 0xFFFF, 0x7FFFF, R2},
    {4, "HC32F460PCTB", 0x30, 0x06, 256, 0x00, 0x10, 0, 2, 0xFFFF, 0xFFFF, 0x3FFFF, R2},
    {4, "HC32F460KEUA", 0x30, 0x07, 512, 0x00, 0x10, 0, 2, 0xFFFF, 0xFFFF, 0x7FFFF, R2},
    {4, "HC32F460JETA", 0x30, 0x08, 512, 0x00, 0x10, 0, 2, 0xFFFF, 0xFFFF, 0x7FFFF, R2},
    {4, "HC32F460JEUA", 0x30, 0x09, 512, 0x00, 0x10, 0, 2, 0xFFFF, 0xFFFF, 0x7FFFF, R2},
    {4, "HC32F460KCTA", 0x30, 0x0A, 256, 0x00, 0x10, 0, 2, 0xFFFF, 0xFFFF, 0x3FFFF, R2},
    {4, "HC32F460JCTA", 0x30, 0x0B, 256, 0x00, 0x10, 0, 2, 0xFFFF, 0xFFFF, 0x3FFFF, R2},
    {4, "HC32F451FExx", 0x30, 0x0C, 512, 0x00, 0x10, 0, 2, 0xFFFF, 0xFFFF, 0x7FFFF, R2},
    {4, "HC32F451KExx", 0x30, 0x0D, 512, 0x00, 0x10, 0, 2, 0xFFFF, 0xFFFF, 0x7FFFF, R2},
    {4, "HC32F451JExx", 0x30, 0x0E, 512, 0x00, 0x10, 0, 2, 0xFFFF, 0xFFFF, 0x7FFFF, R2},
    {4, "HC32F451PExx", 0x30, 0x0F, 512, 0x00, 0x10, 0, 2, 0xFFFF, 0xFFFF, 0x7FFFF, R2},
    {4, "HC32F452FExx", 0x30, 0x10, 512, 0x00, 0x10, 0, 2, 0xFFFF, 0xFFFF, 0x7FFFF, R2},
    {4, "HC32F452KExx", 0x30, 0x11, 512, 0x00, 0x10, 0, 2, 0xFFFF, 0xFFFF, 0x7FFFF, R2},
    {4, "HC32F452JExx", 0x30, 0x12, 512, 0x00, 0x10, 0, 2, 0xFFFF, 0xFFFF, 0x7FFFF, R2},
    {4, "HC32F452PExx", 0x30, 0x13, 512, 0x00, 0x10, 0, 2, 0xFFFF, 0xFFFF, 0x7FFFF, R2},
    // "HC32L07xxx"
    {5, "HC32L072PATA", 0x10, 0x00, 128, 0x00, 0xA0, 2, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R2},
    {5, "HC32L072KATA", 0x10, 0x01, 128, 0x00, 0xA0, 2, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R2},
    {5, "HC32L072JATA", 0x10, 0x02, 128, 0x00, 0xA0, 2, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R2},
    {5, "HC32L072FAUA", 0x10, 0x03, 128, 0x00, 0xA0, 2, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R2},
    {5, "HC32L073PATA", 0x10, 0x04, 128, 0x00, 0xA0, 2, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R2},
    {5, "HC32L073KATA", 0x10, 0x05, 128, 0x00, 0xA0, 2, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R2},
    {5, "HC32L073JATA", 0x10, 0x06, 128, 0x00, 0xA0, 2, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R2},
    // "HC32L11xxx"
    {6, "HC32L110C6UA", 0x10, 0x00, 32, 0x00, 0x80, 0, 1, 0xFFFF, 0x0000, 0x7FFF, R2},
    {6, "HC32L110C6PA", 0x10, 0x01, 32, 0x00, 0x80, 0, 1, 0xFFFF, 0x0000, 0x7FFF, R2},
    {6, "HC32L110B6PA", 0x10, 0x02, 32, 0x00, 0x80, 0, 1, 0xFFFF, 0x0000, 0x7FFF, R2},
    {6, "HC32L110C4UA", 0x10, 0x03, 16, 0x00, 0x80, 0, 1, 0xFFFF, 0x0000, 0x3FFF, R2},
    {6, "HC32L110C4PA", 0x10, 0x04, 16, 0x00, 0x80, 0, 1, 0xFFFF, 0x0000, 0x3FFF, R2},
    {6, "HC32L110B4PA", 0x10, 0x05, 16, 0x00, 0x80, 0, 1, 0xFFFF, 0x0000, 0x3FFF, R2},
    // "HC32L13xxx"
    {7, "HC32L130J8TA", 0x10, 0x00, 64, 0x00, 0x80, 0, 2, 0xFFFF, 0xFFFF, 0xFFFF, R2},
    {7, "HC32L130J8UA", 0x10, 0x01, 64, 0x00, 0x80, 0, 2, 0xFFFF, 0xFFFF, 0xFFFF, R2},
    {7, "HC32L136K8TA", 0x10, 0x02, 64, 0x00, 0x80, 0, 2, 0xFFFF, 0xFFFF, 0xFFFF, R2},
    {7, "HC32L136F8UA", 0x10, 0x03, 64, 0x00, 0x80, 0, 2, 0xFFFF, 0xFFFF, 0xFFFF, R2},
    {7, "HC32L136J8TA", 0x10, 0x04, 64, 0x00, 0x80, 0, 2, 0xFFFF, 0xFFFF, 0xFFFF, R2},
    {7, "HC32L136E8PA", 0x10, 0x05, 64, 0x00, 0x80, 0, 2, 0xFFFF, 0xFFFF, 0xFFFF, R2},
    // "HC32L15xxx"
    {8, "HC32L150KATA", 0x10, 0x00, 128, 0x00, 0xA0, 0, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R0},
    {8, "HC32L150JATA", 0x10, 0x01, 128, 0x00, 0xA0, 0, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R0},
    {8, "HC32L150FAUA", 0x10, 0x02, 128, 0x00, 0xA0, 0, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R0},
    {8, "HC32L156KATA", 0x10, 0x03, 128, 0x00, 0xA0, 0, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R0},
    {8, "HC32L156JATA", 0x10, 0x04, 128, 0x00, 0xA0, 0, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R0},
    // "HC32L16xxx"
    {9, "HC32L160FAUA", 0x40, 0x40, 128, 0x00, 0x81, 4, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R18},
    {9, "HC32L160FCUA", 0x40, 0x41, 256, 0x00, 0x81, 4, 2, 0xFFFF, 0xFFFF, 0x3FFFF, R18},
    {9, "HC32L166JATA", 0x40, 0x42, 128, 0x00, 0x81, 4, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R18},
    {9, "HC32L166JCTA", 0x40, 0x43, 256, 0x00, 0x81, 4, 2, 0xFFFF, 0xFFFF, 0x3FFFF, R18},
    {9, "HC32L166KATA", 0x40, 0x44, 128, 0x00, 0x81, 4, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R18},
    {9, "HC32L166KCTA", 0x40, 0x45, 256, 0x00, 0x81, 4, 2, 0xFFFF, 0xFFFF, 0x3FFFF, R18},
    {9, "HC32L166MATA", 0x40, 0x46, 128, 0x00, 0x81, 4, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R18},
    {9, "HC32L166MCTA", 0x40, 0x47, 256, 0x00, 0x81, 4, 2, 0xFFFF, 0xFFFF, 0x3FFFF, R18},
    // "HC32L17xxx"
    {10, "HC32L170FAUA", 0x40, 0x00, 128, 0x00, 0x20, 4, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R2},
    {10, "HC32L170JAUA", 0x40, 0x01, 128, 0x00, 0x20, 4, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R2},
    {10, "HC32L176PATA", 0x40, 0x02, 128, 0x00, 0x20, 4, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R2},
    {10, "HC32L176MATA", 0x40, 0x03, 128, 0x00, 0x20, 4, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R2},
    {10, "HC32L176KATA", 0x40, 0x04, 128, 0x00, 0x20, 4, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R2},
    {10, "HC32L176JATA", 0x40, 0x05, 128, 0x00, 0x20, 4, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R2},
    // "HC32L18xxx"
    {11, "HC32L180FATH", 0x40, 0x40, 128, 0x00, 0x81, 4, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R18},
    {11, "HC32L180FCTH", 0x40, 0x41, 256, 0x00, 0x81, 4, 2, 0xFFFF, 0xFFFF, 0x3FFFF, R18},
    {11, "HC32L180JATH", 0x40, 0x42, 128, 0x00, 0x81, 4, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R18},
    {11, "HC32L180JCTH", 0x40, 0x43, 256, 0x00, 0x81, 4, 2, 0xFFFF, 0xFFFF, 0x3FFFF, R18},
    {11, "HC32L186KATH", 0x40, 0x44, 128, 0x00, 0x81, 4, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R18},
    {11, "HC32L186KCTH", 0x40, 0x45, 256, 0x00, 0x81, 4, 2, 0xFFFF, 0xFFFF, 0x3FFFF, R18},
    {11, "HC32L186MATH", 0x40, 0x46, 128, 0x00, 0x81, 4, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R18},
    {11, "HC32L186MCTH", 0x40, 0x47, 256, 0x00, 0x81, 4, 2, 0xFFFF, 0xFFFF, 0x3FFFF, R18},
    // "HC32L19xxx"
    {12, "HC32L190FCUA", 0x42, 0x00, 256, 0x08, 0x20, 4, 2, 0xFFFF, 0xFFFF, 0x3FFFF, R2},
    {12, "HC32L190JCUA", 0x42, 0x01, 256, 0x08, 0x20, 4, 2, 0xFFFF, 0xFFFF, 0x3FFFF, R2},
    {12, "HC32L196PCTA", 0x42, 0x02, 256, 0x08, 0x20, 4, 2, 0xFFFF, 0xFFFF, 0x3FFFF, R2},
    {12, "HC32L196JCTA", 0x42, 0x03, 256, 0x08, 0x20, 4, 2, 0xFFFF, 0xFFFF, 0x3FFFF, R2},
    {12, "HC32L196MCTA", 0x42, 0x04, 256, 0x08, 0x20, 4, 2, 0xFFFF, 0xFFFF, 0x3FFFF, R2},
    {12, "HC32L196KCTA", 0x42, 0x05, 256, 0x08, 0x20, 4, 2, 0xFFFF, 0xFFFF, 0x3FFFF, R2},
    // "HC32F12xxx"
    {13, "HC32F120H8TA", 0x20, 0x00, 64, 0x08, 0x08, 0, 2, 0xFFFF, 0xFFFF, 0xFFFF, R2},
    {13, "HC32F120F8TA", 0x20, 0x01, 64, 0x08, 0x08, 0, 2, 0xFFFF, 0xFFFF, 0xFFFF, R2},
    {13, "HC32F120H6TA", 0x20, 0x02, 32, 0x08, 0x08, 0, 2, 0xFFFF, 0xFFFF, 0x7FFF, R2},
    {13, "HC32F120F6TA", 0x20, 0x03, 32, 0x08, 0x08, 0, 2, 0xFFFF, 0xFFFF, 0x7FFF, R2},
    // "HC32F448xx"
    {14, "HC32F448FAUI", 0x80, 0x00, 128, 0x08, 0x20, 0, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R2},
    {14, "HC32F448FCUI", 0x80, 0x01, 256, 0x08, 0x20, 0, 2, 0xFFFF, 0xFFFF, 0x3FFFF, R2},
    {14, "HC32F448JAUI", 0x80, 0x02, 128, 0x08, 0x20, 0, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R2},
    {14, "HC32F448JCUI", 0x80, 0x03, 256, 0x08, 0x20, 0, 2, 0xFFFF, 0xFFFF, 0x3FFFF, R2},
    {14, "HC32F448JATI", 0x80, 0x04, 128, 0x08, 0x20, 0, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R2},
    {14, "HC32F448JCTI", 0x80, 0x05, 256, 0x08, 0x20, 0, 2, 0xFFFF, 0xFFFF, 0x3FFFF, R2},
    {14, "HC32F448KATI", 0x80, 0x06, 128, 0x08, 0x20, 0, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R2},
    {14, "HC32F448KCTI", 0x80, 0x07, 256, 0x08, 0x20, 0, 2, 0xFFFF, 0xFFFF, 0x3FFFF, R2},
    {14, "HC32F448MATI", 0x80, 0x08, 128, 0x08, 0x20, 0, 2, 0xFFFF, 0xFFFF, 0x1FFFF, R2},
    {14, "HC32F448MCTI", 0x80, 0x09, 256, 0x08, 0x20, 0, 2, 0xFFFF, 0xFFFF, 0x3FFFF, R2},
};

// Series names in dialog order. A Model's series field indexes this list, and the dialog must show
// exactly these rows in this order.
const char* const kSeriesNames[] = {
    "HC32F00xxx", "HC32F0x0xxx", "HC32F17xxx", "HC32F19xxx", "HC32F4xxxx",
    "HC32L07xxx", "HC32L11xxx",  "HC32L13xxx", "HC32L15xxx", "HC32L16xxx",
    "HC32L17xxx", "HC32L18xxx",  "HC32L19xxx", "HC32F12xxx", "HC32F448xx"};
// clang-format on

struct Image {
    const uint8_t* data;
    uint16_t length;
};

// These lengths are compared with GetRamCode's result, while RamLoaderImages.LengthsAndContent
// checks the arrays' real sizes against the same numbers.
Image ImageOf(Ram ram) {
    switch (ram) {
        case R0:
            return {UrtRamCode0.data(), 3138};
        case R1:
            return {UrtRamCode1.data(), 1970};
        case R2:
            return {UrtRamCode2.data(), 2034};
        case R18:
            return {UartRamCode18X.data(), 2866};
    }
    // Reached only for a value outside the four enumerators. It gives a null pointer and length 0.
    return {};
}

// Collects the text of every row in list order, so the dialog's lists can be compared with the
// catalogue as whole lists.
QStringList Items(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    return items;
}

}  // namespace

class ChipCatalogueTest : public MainFixture {};

// Each model is chosen the way a user would choose it. A queued handler drives the dialog's series
// and model lists, and then every stored value is compared with the model's row.
TEST_F(ChipCatalogueTest, EveryModelThroughTheChipDialog) {
    StartUp();
    // Dereferenced once, so each model's pass drives this same dialog object.
    const THC32xChipSelFm& dialog = *HC32xChipSelFm;
    for (const Model& m : kModels) {
        SCOPED_TRACE(m.name);
        const QString name = QString::fromLatin1(m.name);
        QStringList seriesShown, modelsShown;
        // Queued before DevButtonClick and run while the dialog is open. It records the series
        // list, selects the series row, and then records the model list that this selection is
        // expected to fill.
        dialogs.forms.push_back([&](QDialog&) {
            seriesShown = Items(dialog.ListBoxSeries);
            // The series must be selected before ListBoxChips is read, because that list should
            // then hold only this series' models.
            dialog.ListBoxSeries->setCurrentRow(m.series);
            modelsShown = Items(dialog.ListBoxChips);
            const auto found = dialog.ListBoxChips->findItems(name, Qt::MatchExactly);
            // A name that is missing or duplicated in the dialog fails here. ASSERT_EQ returns
            // from the handler only, so OK is then not clicked.
            ASSERT_EQ(found.size(), 1);
            dialog.ListBoxChips->setCurrentItem(found.front());
            // Clicking OK stores the choice. Every check after DevButtonClick reads the stored
            // values, not the dialog.
            dialog.BitBtnOK->click();
        });
        // Opens the chip dialog, which runs the handler queued just above.
        form->DevButtonClick();

        // The series list and this series' models, in catalogue order.
        QStringList expectedSeries, expectedModels;
        for (const char* s : kSeriesNames) expectedSeries << QString::fromLatin1(s);
        // Models are expected in kModels order, keeping only the rows of this model's series.
        for (const Model& other : kModels) {
            if (other.series == m.series) expectedModels << QString::fromLatin1(other.name);
        }
        EXPECT_EQ(seriesShown, expectedSeries);
        EXPECT_EQ(modelsShown, expectedModels);

        // The chosen name must appear both in the main form's edit box and in ChipParams.
        EXPECT_EQ(form->MCUNameEdit->text(), name);
        EXPECT_EQ(ChipParams.ChipName, name);
        EXPECT_EQ(ChipParams.ChipSelected, 1);
        // ChipSelected 1, ProgTypeCode 0x1C, CtrlFlags3 0x42, ProtectFlags 0, OptFileAddr
        // 0xFFFFFFFF and FlashStartAddr 0 are expected for every model alike, so Model does not
        // carry them.
        EXPECT_EQ(ChipParams.ProgTypeCode, 0x1C);
        EXPECT_EQ(ChipParams.ChipSeriesCode, m.code);
        EXPECT_EQ(ChipParams.ChipModelIndex, m.index);
        EXPECT_EQ(ChipParams.FlashSizeKB, m.kb);
        EXPECT_EQ(ChipParams.ProgSizeKB, m.kb);
        EXPECT_EQ(CtrlSettings.CtrlFlags2, m.flags2);
        EXPECT_EQ(ChipParams.ChipFlags, m.chipFlags);
        EXPECT_EQ(ChipParams.ChipGroupCode, m.group);
        EXPECT_EQ(CtrlSettings.BslBaudIndex, m.baud);
        EXPECT_EQ(ChipParams.ChipWordA, m.wordA);
        EXPECT_EQ(ChipParams.ChipWordB, m.wordB);
        EXPECT_EQ(ChipParams.CtrlFlags3, 0x42);
        EXPECT_EQ(CtrlSettings.ProtectFlags, 0);
        EXPECT_EQ(ChipParams.OptFileAddr, 0xFFFFFFFFu);
        EXPECT_EQ(ChipParams.FlashStartAddr, 0u);
        // The valid range and the image range both cover the model's whole flash, from 0 to kb *
        // 1024 - 1.
        EXPECT_EQ(ImageRanges.ValidEndAddr, m.validEnd);
        EXPECT_EQ(ImageRanges.ImageStartAddr, 0u);
        EXPECT_EQ(ImageRanges.ImageEndAddr, m.validEnd);

        const uint8_t* code = nullptr;
        uint16_t length = 0;
        // The loader is picked from the chosen name. Comparing pointers requires the very array
        // ImageOf names, not just equal bytes.
        GetRamCode(code, length);
        const Image expected = ImageOf(m.ram);
        EXPECT_EQ(code, expected.data);
        EXPECT_EQ(length, expected.length);
    }
}

// The images stand in for the maker's loaders; the programmer simulator checks the
// same bytes, so their content is part of the wire format.
TEST(RamLoaderImages, LengthsAndContent) {
    // Every spot value below fits byte j = seed + 13 * j + (j >> 8), kept to 8 bits.
    struct Case {
        const uint8_t* data;
        size_t size;
        size_t expectedSize;
        uint8_t seed;
    };
    const Case cases[] = {{UrtRamCode0.data(), UrtRamCode0.size(), 3138, 0x30},
                          {UrtRamCode1.data(), UrtRamCode1.size(), 1970, 0x31},
                          {UrtRamCode2.data(), UrtRamCode2.size(), 2034, 0x32},
                          {UartRamCode18X.data(), UartRamCode18X.size(), 2866, 0x38}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        // The size is checked first, and indices up to 1000 stay inside even the shortest image of
        // 1970 bytes.
        EXPECT_EQ(c.size, c.expectedSize);
        // Spot values worked by hand: j = 0, 1, 255, 256 (the j >> 8 term starts), last.
        const uint8_t* d = c.data;
        const uint8_t s = c.seed;
        EXPECT_EQ(d[0], s);
        EXPECT_EQ(d[1], uint8_t(s + 13));
        EXPECT_EQ(d[255], uint8_t(s + 0xF3));   // 13 * 255 = 3315 = 0xCF3
        EXPECT_EQ(d[256], uint8_t(s + 0x01));   // 13 * 256 = 0xD00, + 1
        // 1000 >> 8 = 3, and 0x32C8 keeps 0xC8 in its low byte, so the offset is 0xC8 + 3 = 0xCB.
        EXPECT_EQ(d[1000], uint8_t(s + 0xCB));  // 13000 = 0x32C8, + 3
    }
    // The last byte of the longest image: 13 * 3137 = 40781 = 0x9F4D, + 12.
    EXPECT_EQ(UrtRamCode0[3137], uint8_t(0x30 + 0x4D + 12));
}

// Names outside the catalogue (a project can bring one) still get an image.
TEST(RamLoaderChoice, ByTheFirstSevenCharacters) {
    struct Case {
        const char* name;
        Ram ram;
    };
    // Only the first seven characters decide, and the match is case-sensitive. HC32F14 and HC32L15
    // give image 0; HC32L10 and HC32F00 give image 1; HC32L18 gives the 18X image. A lowercase
    // name, a name shorter than seven characters and an empty name all get image 2.
    const Case cases[] = {
        {"HC32F14xxxxx", R0},
        {"HC32L150KATA", R0},
        {"HC32L10xxxxx", R1},
        {"HC32L110C6UA", R2},  // "HC32L110" does not begin "HC32L10"
        {"HC32F00", R1},
        {"HC32F0", R2},
        {"hc32f002c4pz", R2},
        {"HC32L18", R18},
        {"", R2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ChipName is set directly, without the dialog, so these names need not appear in the
        // catalogue.
        ChipParams.ChipName = QString::fromLatin1(c.name);
        const uint8_t* code = nullptr;
        uint16_t length = 0;
        // Same call as in the catalogue test, where the HC32L16xxx rows also expect the 18X image.
        GetRamCode(code, length);
        EXPECT_EQ(code, ImageOf(c.ram).data);
        EXPECT_EQ(length, ImageOf(c.ram).length);
    }
    // ChipParams is shared state, so clearing the name keeps the last case's value out of tests
    // that run after this one.
    ChipParams.ChipName.clear();
}
