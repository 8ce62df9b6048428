// The catalogue's constant tables, laid out row by row as the printed device tables:
// one field per line, hexadecimal where the source is hexadecimal. Reached only
// through the checked accessors declared in catalogue.h.
#include <array>

#include "programmer/catalogue.h"

namespace viradav {
namespace {

// Element n - 1 belongs to MemoryKind n; None has no text. The order is that of the enum, not of
// DeviceTable, where the EPROMs take rows 1 to 8, the controllers 9 to 13 and the EEPROMs 14 to
// 18. A new kind needs an enum value, a higher MemoryKindCount and a text here. Too many texts do
// not compile, but too few do, and the missing ones are then empty. The third text is 11 bytes
// long and the others 12, so do not count on one width.
constexpr std::array<std::string_view, MemoryKindCount> MemoryKindNames = {
    " EPROM      ",  // 1
    " EEPROM     ",  // 2
    " Controller",   // 3
};

// The position is shared with the VppCode arrays: level 3 is element 2 in both, so " 21,0 V " goes
// with VppCode[2]. Reordering the levels means changing the enum, this array, the DefaultVpp
// values and the VppCode of every mode together. A level listed here need not be permitted for a
// device: in mode 1 of the 2716 only level 5 (0xF0) has bit 0 clear. In rows 1 to 13 the
// DefaultVpp is a level that mode 1 permits, for instance level 3 with 0x40 for the 8748; a new
// row of that sort should keep to this.
constexpr std::array<std::string_view, VppLevelCount> VppLevelNames = {
    " 12,5 V ",  // 1
    " 12,7 V ",  // 2
    " 21,0 V ",  // 3
    " 23,0 V ",  // 4
    " 25,0 V ",  // 5
};

// Unlike the two arrays above, this one has a text for 0, so the AdapterKind value is the element
// number itself. The device rows use only 1 (rows 1 to 8 and 14 to 18), 3 (rows 9 to 11) and 4
// (rows 12 and 13). Each text fills the 14 bytes of AdapterNameCapacity with trailing blanks where
// needed, and Socket8752VariantName has the same length, so it can take the place of the 8751 text
// without shifting what follows it.
constexpr std::array<std::string_view, AdapterKindCount> AdapterNames = {
    "Kein Sockel   ",  // 0
    "8 Bit-EPROM   ",  // 1
    "8 Bit-Multi   ",  // 2
    "8748-Sockel   ",  // 3
    "8751-Sockel   ",  // 4
};

// 0xE6 is the micro sign in code page 437.
// The pulse tolerances: the standard 50 ms pulse may last 45 to 55 ms; the fast and quick
// algorithms' pulses (and their closing pulses) 95 to 105 % of nominal; the EEPROMs time
// their own writes and set no upper limit on the write pulse.
constexpr std::array<AlgorithmEntry, AlgorithmCount> AlgorithmTable = {{
    //  Name            PulseText        PulseWidth MaxPulses Overprogram Tolerance
    {" Standard   ", " 50 ms", 500, 1, 0, 10},  // 1
    {" Fast 15/4  ", "  1 ms", 10, 15, 4, 5},   // 2
    {" Fast 25/3  ", "  1 ms", 10, 25, 3, 5},   // 3
    {" Intel Quick",
     "100 \xE6"
     "s",
     1, 25, 0, 5},  // 4
    {" NEC Quick  ",
     "100 \xE6"
     "s",
     1, 10, 4, 5},                             // 5
    {" AMD CMos   ", "  1 ms", 10, 25, 0, 5},  // 6
    {" EEPROM     ", "200 us", 2, 1, 0, 0},    // 7
}};

// Rows 9 to 13 (controllers) hold 0x00 in every control field: their sockets use fixed
// port sequences of their own.
constexpr std::array<DeviceEntry, DeviceCount> DeviceTable = {{
    {
        // row 1
        .Name = "  2716",
        .SizeText = "  2k",
        .AddressMask = 0x0007,
        .DevicePages = 8,
        .DataBits = 8,
        .PinCount = 24,
        .Attribute = 0,
        .Kind = MemoryKind::Eprom,
        .Adapter = AdapterKind::EpromSocket,
        .ErasedValue = 0xFF,
        .ReadSelect = {0x28, 0x00},
        .ReadStrobe = 0x00,
        .ReadPrepare = 0x01,
        .Idle = {0x28, 0x00, 0x05},
        .ProgramSetup = {0x28, 0x00, 0x11},
        .ProgramPulse = {0x28, 0x00, 0x15},
        .ProgramHold = {0x28, 0x00, 0x01},
        .VerifySelect = {0x28, 0x00},
        .VerifyStrobe = 0x00,
        .VerifyPrepare = 0x01,
        .DefaultVpp = 5,
        .Modes = {{
            {1, {0x01, 0x8D, 0x41, 0x51, 0xF0}},
            {0, {0x01, 0x8D, 0x41, 0x51, 0xF1}},
            {0, {0x01, 0x8D, 0x41, 0x51, 0xF1}},
            {0, {0x01, 0x8D, 0x41, 0x51, 0xF1}},
            {0, {0x01, 0x8D, 0x41, 0x51, 0xF1}},
        }},
        .Quirks = {.PulseOnGangLine = true},
    },
    {
        // row 2
        .Name = "  2732",
        .SizeText = "  4k",
        .AddressMask = 0x000F,
        .DevicePages = 16,
        .DataBits = 8,
        .PinCount = 24,
        .Attribute = 1,
        .Kind = MemoryKind::Eprom,
        .Adapter = AdapterKind::EpromSocket,
        .ErasedValue = 0xFF,
        .ReadSelect = {0x20, 0x00},
        .ReadStrobe = 0x00,
        .ReadPrepare = 0x01,
        .Idle = {0x20, 0x00, 0x05},
        .ProgramSetup = {0x20, 0x00, 0x07},
        .ProgramPulse = {0x20, 0x00, 0x03},
        .ProgramHold = {0x20, 0x00, 0x05},
        .VerifySelect = {0x20, 0x00},
        .VerifyStrobe = 0x00,
        .VerifyPrepare = 0x01,
        .DefaultVpp = 3,
        .Modes = {{
            {1, {0x01, 0x8D, 0x40, 0x51, 0xF0}},
            {3, {0x04, 0x8D, 0x40, 0x51, 0xF1}},
            {0, {0x01, 0x8D, 0x41, 0x51, 0xF1}},
            {0, {0x01, 0x8D, 0x41, 0x51, 0xF1}},
            {0, {0x01, 0x8D, 0x41, 0x51, 0xF1}},
        }},
    },
    {
        // row 3
        .Name = "  2764",
        .SizeText = "  8k",
        .AddressMask = 0x001F,
        .DevicePages = 32,
        .DataBits = 8,
        .PinCount = 28,
        .Attribute = 1,
        .Kind = MemoryKind::Eprom,
        .Adapter = AdapterKind::EpromSocket,
        .ErasedValue = 0xFF,
        .ReadSelect = {0xC0, 0x02},
        .ReadStrobe = 0x00,
        .ReadPrepare = 0x01,
        .Idle = {0xC0, 0x02, 0x05},
        .ProgramSetup = {0xC0, 0x02, 0x21},
        .ProgramPulse = {0x80, 0x02, 0x21},
        .ProgramHold = {0xC0, 0x02, 0x25},
        .VerifySelect = {0xC0, 0x02},
        .VerifyStrobe = 0x20,
        .VerifyPrepare = 0x21,
        .DefaultVpp = 1,
        .Modes = {{
            {3, {0x24, 0x1D, 0x61, 0xF1, 0xF1}},
            {2, {0x24, 0x1D, 0x61, 0xF1, 0xF1}},
            {4, {0x25, 0x1C, 0x61, 0xF1, 0xF1}},
            {1, {0x25, 0x1D, 0x60, 0xF1, 0xF1}},
            {6, {0x24, 0x1D, 0x60, 0xF1, 0xF1}},
        }},
    },
    {
        // row 4
        .Name = " 27128",
        .SizeText = " 16k",
        .AddressMask = 0x003F,
        .DevicePages = 64,
        .DataBits = 8,
        .PinCount = 28,
        .Attribute = 1,
        .Kind = MemoryKind::Eprom,
        .Adapter = AdapterKind::EpromSocket,
        .ErasedValue = 0xFF,
        .ReadSelect = {0xC0, 0x02},
        .ReadStrobe = 0x00,
        .ReadPrepare = 0x01,
        .Idle = {0xC0, 0x02, 0x05},
        .ProgramSetup = {0xC0, 0x02, 0x25},
        .ProgramPulse = {0x80, 0x02, 0x21},
        .ProgramHold = {0xC0, 0x02, 0x25},
        .VerifySelect = {0xC0, 0x02},
        .VerifyStrobe = 0x20,
        .VerifyPrepare = 0x25,
        .DefaultVpp = 1,
        .Modes = {{
            {3, {0x24, 0x1D, 0x61, 0xF1, 0xF1}},
            {2, {0x24, 0x1D, 0x61, 0xF1, 0xF1}},
            {4, {0x25, 0x1C, 0x61, 0xF1, 0xF1}},
            {1, {0x25, 0x1D, 0x60, 0xF1, 0xF1}},
            {6, {0x24, 0x1D, 0x61, 0xF1, 0xF1}},
        }},
    },
    {
        // row 5
        .Name = " 27256",
        .SizeText = " 32k",
        .AddressMask = 0x007F,
        .DevicePages = 128,
        .DataBits = 8,
        .PinCount = 28,
        .Attribute = 1,
        .Kind = MemoryKind::Eprom,
        .Adapter = AdapterKind::EpromSocket,
        .ErasedValue = 0xFF,
        .ReadSelect = {0x80, 0x02},
        .ReadStrobe = 0x00,
        .ReadPrepare = 0x01,
        .Idle = {0x80, 0x02, 0x05},
        .ProgramSetup = {0x80, 0x02, 0x25},
        .ProgramPulse = {0x80, 0x02, 0x21},
        .ProgramHold = {0x80, 0x02, 0x25},
        .VerifySelect = {0x80, 0x02},
        .VerifyStrobe = 0x24,
        .VerifyPrepare = 0x25,
        .DefaultVpp = 1,
        .Modes = {{
            {3, {0x24, 0x1D, 0x61, 0xF1, 0xF1}},
            {2, {0x24, 0x1D, 0x61, 0xF1, 0xF1}},
            {4, {0x25, 0x1C, 0x61, 0xF1, 0xF1}},
            {1, {0x25, 0x1D, 0x60, 0xF1, 0xF1}},
            {6, {0x24, 0x1D, 0x61, 0xF1, 0xF1}},
        }},
    },
    {
        // row 6
        .Name = " 27512",
        .SizeText = " 64k",
        .AddressMask = 0x00FF,
        .DevicePages = 256,
        .DataBits = 8,
        .PinCount = 28,
        .Attribute = 1,
        .Kind = MemoryKind::Eprom,
        .Adapter = AdapterKind::EpromSocket,
        .ErasedValue = 0xFF,
        .ReadSelect = {0x00, 0x02},
        .ReadStrobe = 0x00,
        .ReadPrepare = 0x01,
        .Idle = {0x00, 0x02, 0x05},
        .ProgramSetup = {0x00, 0x02, 0x07},
        .ProgramPulse = {0x00, 0x02, 0x03},
        .ProgramHold = {0x00, 0x02, 0x05},
        .VerifySelect = {0x00, 0x02},
        .VerifyStrobe = 0x00,
        .VerifyPrepare = 0x01,
        .DefaultVpp = 1,
        .Modes = {{
            {3, {0x04, 0x8D, 0x41, 0x51, 0xF1}},
            {2, {0x04, 0x8D, 0x41, 0x51, 0xF1}},
            {4, {0x05, 0x8C, 0x41, 0x51, 0xF1}},
            {6, {0x04, 0x8D, 0x41, 0x51, 0xF1}},
            {0, {0x05, 0x8D, 0x41, 0x51, 0xF1}},
        }},
    },
    {
        // row 7
        .Name = " 27010",
        .SizeText = "128k",
        .AddressMask = 0x01FF,
        .DevicePages = 512,
        .DataBits = 8,
        .PinCount = 32,
        .Attribute = 1,
        .Kind = MemoryKind::Eprom,
        .Adapter = AdapterKind::EpromSocket,
        .ErasedValue = 0xFF,
        .ReadSelect = {0x00, 0x2C},
        .ReadStrobe = 0x00,
        .ReadPrepare = 0x01,
        .Idle = {0x00, 0x2C, 0x05},
        .ProgramSetup = {0x00, 0x3C, 0x01},
        .ProgramPulse = {0x00, 0x38, 0x01},
        .ProgramHold = {0x00, 0x3C, 0x05},
        .VerifySelect = {0x00, 0x3C},
        .VerifyStrobe = 0x00,
        .VerifyPrepare = 0x01,
        .DefaultVpp = 2,
        .Modes = {{
            {4, {0x05, 0x8C, 0x41, 0x51, 0xF1}},
            {3, {0x04, 0x8D, 0x41, 0x51, 0xF1}},
            {2, {0x04, 0x8D, 0x41, 0x51, 0xF1}},
            {6, {0x04, 0x8D, 0x41, 0x51, 0xF1}},
            {0, {0x01, 0x8D, 0x41, 0x51, 0xF1}},
        }},
    },
    {
        // row 8
        .Name = " 27020",
        .SizeText = "256k",
        .AddressMask = 0x03FF,
        .DevicePages = 1024,
        .DataBits = 8,
        .PinCount = 32,
        .Attribute = 1,
        .Kind = MemoryKind::Eprom,
        .Adapter = AdapterKind::EpromSocket,
        .ErasedValue = 0xFF,
        .ReadSelect = {0x00, 0x2C},
        .ReadStrobe = 0x00,
        .ReadPrepare = 0x01,
        .Idle = {0x00, 0x2C, 0x05},
        .ProgramSetup = {0x00, 0x3C, 0x01},
        .ProgramPulse = {0x00, 0x38, 0x01},
        .ProgramHold = {0x00, 0x3C, 0x05},
        .VerifySelect = {0x00, 0x3C},
        .VerifyStrobe = 0x00,
        .VerifyPrepare = 0x01,
        .DefaultVpp = 2,
        .Modes = {{
            {4, {0x05, 0x8C, 0x41, 0x51, 0xF1}},
            {3, {0x04, 0x8D, 0x41, 0x51, 0xF1}},
            {2, {0x04, 0x8D, 0x41, 0x51, 0xF1}},
            {0, {0x01, 0x8D, 0x41, 0x51, 0xF1}},
            {0, {0x01, 0x8D, 0x41, 0x51, 0xF1}},
        }},
    },
    {
        // row 9
        .Name = " 8741  ",
        .SizeText = "  1k",
        .AddressMask = 0x0003,
        .DevicePages = 4,
        .DataBits = 8,
        .PinCount = 40,
        .Attribute = 0,
        .Kind = MemoryKind::Controller,
        .Adapter = AdapterKind::Socket8748,
        .ErasedValue = 0x00,
        .ReadSelect = {0x00, 0x00},
        .ReadStrobe = 0x00,
        .ReadPrepare = 0x00,
        .Idle = {0x00, 0x00, 0x00},
        .ProgramSetup = {0x00, 0x00, 0x00},
        .ProgramPulse = {0x00, 0x00, 0x00},
        .ProgramHold = {0x00, 0x00, 0x00},
        .VerifySelect = {0x00, 0x00},
        .VerifyStrobe = 0x00,
        .VerifyPrepare = 0x00,
        .DefaultVpp = 5,
        .Modes = {{
            {1, {0x05, 0x8D, 0x40, 0x51, 0xF0}},
            {0, {0x05, 0x8D, 0x41, 0x51, 0xF1}},
            {0, {0x05, 0x8D, 0x41, 0x51, 0xF1}},
            {0, {0x05, 0x8D, 0x41, 0x51, 0xF1}},
            {0, {0x05, 0x8D, 0x41, 0x51, 0xF1}},
        }},
    },
    {
        // row 10
        .Name = " 8748  ",
        .SizeText = "  1k",
        .AddressMask = 0x0003,
        .DevicePages = 4,
        .DataBits = 8,
        .PinCount = 40,
        .Attribute = 0,
        .Kind = MemoryKind::Controller,
        .Adapter = AdapterKind::Socket8748,
        .ErasedValue = 0x00,
        .ReadSelect = {0x00, 0x00},
        .ReadStrobe = 0x00,
        .ReadPrepare = 0x00,
        .Idle = {0x00, 0x00, 0x00},
        .ProgramSetup = {0x00, 0x00, 0x00},
        .ProgramPulse = {0x00, 0x00, 0x00},
        .ProgramHold = {0x00, 0x00, 0x00},
        .VerifySelect = {0x00, 0x00},
        .VerifyStrobe = 0x00,
        .VerifyPrepare = 0x00,
        .DefaultVpp = 3,
        .Modes = {{
            {1, {0x05, 0x8D, 0x40, 0x51, 0xF0}},
            {0, {0x05, 0x8D, 0x41, 0x51, 0xF1}},
            {0, {0x05, 0x8D, 0x41, 0x51, 0xF1}},
            {0, {0x05, 0x8D, 0x41, 0x51, 0xF1}},
            {0, {0x05, 0x8D, 0x41, 0x51, 0xF1}},
        }},
    },
    {
        // row 11
        .Name = " 8749  ",
        .SizeText = "  2k",
        .AddressMask = 0x0007,
        .DevicePages = 8,
        .DataBits = 8,
        .PinCount = 40,
        .Attribute = 0,
        .Kind = MemoryKind::Controller,
        .Adapter = AdapterKind::Socket8748,
        .ErasedValue = 0x00,
        .ReadSelect = {0x00, 0x00},
        .ReadStrobe = 0x00,
        .ReadPrepare = 0x00,
        .Idle = {0x00, 0x00, 0x00},
        .ProgramSetup = {0x00, 0x00, 0x00},
        .ProgramPulse = {0x00, 0x00, 0x00},
        .ProgramHold = {0x00, 0x00, 0x00},
        .VerifySelect = {0x00, 0x00},
        .VerifyStrobe = 0x00,
        .VerifyPrepare = 0x00,
        .DefaultVpp = 3,
        .Modes = {{
            {1, {0x05, 0x8D, 0x40, 0x51, 0xF1}},
            {0, {0x05, 0x8D, 0x41, 0x51, 0xF1}},
            {0, {0x05, 0x8D, 0x41, 0x51, 0xF1}},
            {0, {0x05, 0x8D, 0x41, 0x51, 0xF1}},
            {0, {0x05, 0x8D, 0x41, 0x51, 0xF1}},
        }},
    },
    {
        // row 12
        .Name = " 8751  ",
        .SizeText = "  4k",
        .AddressMask = 0x000F,
        .DevicePages = 16,
        .DataBits = 8,
        .PinCount = 40,
        .Attribute = 0,
        .Kind = MemoryKind::Controller,
        .Adapter = AdapterKind::Socket8751,
        .ErasedValue = 0xFF,
        .ReadSelect = {0x00, 0x00},
        .ReadStrobe = 0x00,
        .ReadPrepare = 0x00,
        .Idle = {0x00, 0x00, 0x00},
        .ProgramSetup = {0x00, 0x00, 0x00},
        .ProgramPulse = {0x00, 0x00, 0x00},
        .ProgramHold = {0x00, 0x00, 0x00},
        .VerifySelect = {0x00, 0x00},
        .VerifyStrobe = 0x00,
        .VerifyPrepare = 0x00,
        .DefaultVpp = 2,
        .Modes = {{
            {4, {0x01, 0x80, 0x41, 0x51, 0xF1}},
            {1, {0x01, 0x81, 0x40, 0x51, 0xF1}},
            {0, {0x01, 0x80, 0x41, 0x51, 0xF1}},
            {0, {0x01, 0x80, 0x41, 0x51, 0xF1}},
            {0, {0x01, 0x80, 0x41, 0x51, 0xF1}},
        }},
        .Quirks = {.LockBits = true},
    },
    {
        // row 13
        .Name = " 8752  ",
        .SizeText = "  8k",
        .AddressMask = 0x001F,
        .DevicePages = 32,
        .DataBits = 8,
        .PinCount = 40,
        .Attribute = 0,
        .Kind = MemoryKind::Controller,
        .Adapter = AdapterKind::Socket8751,
        .ErasedValue = 0xFF,
        .ReadSelect = {0x00, 0x00},
        .ReadStrobe = 0x00,
        .ReadPrepare = 0x00,
        .Idle = {0x00, 0x00, 0x00},
        .ProgramSetup = {0x00, 0x00, 0x00},
        .ProgramPulse = {0x00, 0x00, 0x00},
        .ProgramHold = {0x00, 0x00, 0x00},
        .VerifySelect = {0x00, 0x00},
        .VerifyStrobe = 0x00,
        .VerifyPrepare = 0x00,
        .DefaultVpp = 2,
        .Modes = {{
            {4, {0x01, 0x80, 0x41, 0x51, 0xF1}},
            {1, {0x01, 0x81, 0x40, 0x51, 0xF1}},
            {0, {0x01, 0x80, 0x41, 0x51, 0xF1}},
            {0, {0x01, 0x80, 0x41, 0x51, 0xF1}},
            {0, {0x01, 0x80, 0x41, 0x51, 0xF1}},
        }},
        .Quirks = {.LockBits = true, .Needs8752Socket = true},
    },
    {
        // row 14
        .Name = "  2816",
        .SizeText = "  2k",
        .AddressMask = 0x0007,
        .DevicePages = 8,
        .DataBits = 8,
        .PinCount = 28,
        .Attribute = 0,
        .Kind = MemoryKind::Eeprom,
        .Adapter = AdapterKind::EpromSocket,
        .ErasedValue = 0x00,
        .ReadSelect = {0x28, 0x00},
        .ReadStrobe = 0x00,
        .ReadPrepare = 0x01,
        .Idle = {0x28, 0x00, 0x05},
        .ProgramSetup = {0x28, 0x00, 0x01},
        .ProgramPulse = {0x20, 0x00, 0x01},
        .ProgramHold = {0x28, 0x00, 0x05},
        .VerifySelect = {0x28, 0x00},
        .VerifyStrobe = 0x00,
        .VerifyPrepare = 0x01,
        .DefaultVpp = 1,
        .Modes = {{
            {7, {0x01, 0x01, 0x01, 0x01, 0x01}},
            {0, {0x01, 0x01, 0x01, 0x01, 0x01}},
            {0, {0x01, 0x01, 0x01, 0x01, 0x01}},
            {0, {0x01, 0x01, 0x01, 0x01, 0x01}},
            {0, {0x01, 0x01, 0x01, 0x01, 0x01}},
        }},
        .Quirks = {.SlowWrite = true},
    },
    {
        // row 15
        .Name = "  2864",
        .SizeText = "  8k",
        .AddressMask = 0x001F,
        .DevicePages = 32,
        .DataBits = 8,
        .PinCount = 28,
        .Attribute = 0,
        .Kind = MemoryKind::Eeprom,
        .Adapter = AdapterKind::EpromSocket,
        .ErasedValue = 0x00,
        .ReadSelect = {0x40, 0x02},
        .ReadStrobe = 0x00,
        .ReadPrepare = 0x01,
        .Idle = {0x40, 0x02, 0x05},
        .ProgramSetup = {0x40, 0x02, 0x01},
        .ProgramPulse = {0x00, 0x02, 0x01},
        .ProgramHold = {0x40, 0x02, 0x05},
        .VerifySelect = {0x40, 0x02},
        .VerifyStrobe = 0x00,
        .VerifyPrepare = 0x01,
        .DefaultVpp = 1,
        .Modes = {{
            {7, {0x01, 0x01, 0x01, 0x01, 0x01}},
            {0, {0x01, 0x01, 0x01, 0x01, 0x01}},
            {0, {0x01, 0x01, 0x01, 0x01, 0x01}},
            {0, {0x01, 0x01, 0x01, 0x01, 0x01}},
            {0, {0x01, 0x01, 0x01, 0x01, 0x01}},
        }},
    },
    {
        // row 16
        .Name = "  28C16",
        .SizeText = "  2k",
        .AddressMask = 0x0007,
        .DevicePages = 8,
        .DataBits = 8,
        .PinCount = 28,
        .Attribute = 0,
        .Kind = MemoryKind::Eeprom,
        .Adapter = AdapterKind::EpromSocket,
        .ErasedValue = 0x00,
        .ReadSelect = {0x28, 0x00},
        .ReadStrobe = 0x00,
        .ReadPrepare = 0x01,
        .Idle = {0x28, 0x00, 0x05},
        .ProgramSetup = {0x28, 0x00, 0x01},
        .ProgramPulse = {0x20, 0x00, 0x01},
        .ProgramHold = {0x28, 0x00, 0x05},
        .VerifySelect = {0x28, 0x00},
        .VerifyStrobe = 0x00,
        .VerifyPrepare = 0x01,
        .DefaultVpp = 1,
        .Modes = {{
            {7, {0x01, 0x01, 0x01, 0x01, 0x01}},
            {0, {0x01, 0x01, 0x01, 0x01, 0x01}},
            {0, {0x01, 0x01, 0x01, 0x01, 0x01}},
            {0, {0x01, 0x01, 0x01, 0x01, 0x01}},
            {0, {0x01, 0x01, 0x01, 0x01, 0x01}},
        }},
    },
    {
        // row 17
        .Name = "  28C64",
        .SizeText = "  8k",
        .AddressMask = 0x001F,
        .DevicePages = 32,
        .DataBits = 8,
        .PinCount = 28,
        .Attribute = 0,
        .Kind = MemoryKind::Eeprom,
        .Adapter = AdapterKind::EpromSocket,
        .ErasedValue = 0x00,
        .ReadSelect = {0x40, 0x02},
        .ReadStrobe = 0x00,
        .ReadPrepare = 0x01,
        .Idle = {0x40, 0x02, 0x05},
        .ProgramSetup = {0x40, 0x02, 0x01},
        .ProgramPulse = {0x00, 0x02, 0x01},
        .ProgramHold = {0x40, 0x02, 0x05},
        .VerifySelect = {0x40, 0x02},
        .VerifyStrobe = 0x00,
        .VerifyPrepare = 0x01,
        .DefaultVpp = 1,
        .Modes = {{
            {7, {0x01, 0x01, 0x01, 0x01, 0x01}},
            {0, {0x01, 0x01, 0x01, 0x01, 0x01}},
            {0, {0x01, 0x01, 0x01, 0x01, 0x01}},
            {0, {0x01, 0x01, 0x01, 0x01, 0x01}},
            {0, {0x01, 0x01, 0x01, 0x01, 0x01}},
        }},
    },
    {
        // row 18
        .Name = "  28C256",
        .SizeText = " 32k",
        .AddressMask = 0x007F,
        .DevicePages = 128,
        .DataBits = 8,
        .PinCount = 28,
        .Attribute = 0,
        .Kind = MemoryKind::Eeprom,
        .Adapter = AdapterKind::EpromSocket,
        .ErasedValue = 0x00,
        .ReadSelect = {0x40, 0x02},
        .ReadStrobe = 0x00,
        .ReadPrepare = 0x01,
        .Idle = {0x40, 0x02, 0x05},
        .ProgramSetup = {0x40, 0x02, 0x01},
        .ProgramPulse = {0x00, 0x02, 0x01},
        .ProgramHold = {0x40, 0x02, 0x05},
        .VerifySelect = {0x40, 0x02},
        .VerifyStrobe = 0x00,
        .VerifyPrepare = 0x01,
        .DefaultVpp = 1,
        .Modes = {{
            {7, {0x01, 0x01, 0x01, 0x01, 0x01}},
            {0, {0x01, 0x01, 0x01, 0x01, 0x01}},
            {0, {0x01, 0x01, 0x01, 0x01, 0x01}},
            {0, {0x01, 0x01, 0x01, 0x01, 0x01}},
            {0, {0x01, 0x01, 0x01, 0x01, 0x01}},
        }},
    },
}};

}  // namespace

// The row number is the DeviceIndex that a Target carries, so the order of DeviceTable is part of
// the meaning of any stored Target. A row inserted in the middle would make an existing index name
// another device; one added at the end leaves the old numbers alone. In every row AddressMask is
// DevicePages - 1, the highest page number: the 27010 has 512 pages and 0x01FF, whose low byte
// passes all of A8 to A15 and whose high byte passes A16 alone. A new row has to keep the two
// fields in step.
const DeviceEntry* FindDevice(uint8_t deviceIndex) {
  // Zero is the value of a Target with no device chosen, and it must be caught before the
  // subtraction below. The upper limit relies on DeviceCount matching the rows really written. If
  // the count were raised to 19 without a new row, the table would still compile, and index 19
  // would pass and reach a row of zeros and empty texts. TargetUsable would still refuse it,
  // because the row's kind would be None and its modes would have Algorithm 0.
  if (deviceIndex < 1 || deviceIndex > DeviceCount) return nullptr;
  // Index 1 is the 2716 in element 0, and index 18 the 28C256 in element 17. The table is constant
  // and lasts as long as the program, so callers may keep the pointer and never free it. The same
  // holds for the texts: LoadTarget copies the Name view into TargetParams, and that view goes on
  // pointing at the literal in the table.
  return &DeviceTable[deviceIndex - 1];
}

// PulseWidth in the row is a count of 100 us units and has to agree with the PulseText beside it:
// 500 is 50 ms, 10 is 1 ms, 2 is 200 us and 1 is 100 us. The text is only for display, so changing
// one does not change the other. PulseTolerance is a percentage on top of the nominal pulse: with
// 5, a pulse of 1000 us may last up to 1050 us for PulseWithinDataSheet, and with 0, as in the
// EEPROM row, it accepts any length.
const AlgorithmEntry* FindAlgorithm(uint8_t algorithmIndex) {
  // The nullptr for 0 is more than a guard. FindUsedMode depends on it to tell the filler entries
  // in a device's Modes from the real ones, so row 0 must never become a valid algorithm. The
  // filler entries still carry voltage codes, which therefore say nothing about whether a mode is
  // in use.
  if (algorithmIndex < 1 || algorithmIndex > AlgorithmCount) return nullptr;
  // Algorithm 4 reads element 3, Intel Quick: PulseWidth 1, at most 25 pulses and no overprogram
  // pulse. The row is constant. LoadTarget copies its numbers into TargetParams, so when
  // programming changes the working PulseWidth, the table and the next LoadTarget still have the
  // nominal value.
  return &AlgorithmTable[algorithmIndex - 1];
}

// Takes the raw byte of a Target rather than the enum, so an unchecked value can be passed
// straight in. The Kind of a DeviceEntry is an enum class and needs a cast to uint8_t first.
std::string_view MemoryKindName(uint8_t memoryKind) {
  // The empty view has size 0 and a null data() pointer, so callers should go by its size and not
  // treat data() as a C string. MemoryKind 0, no choice made, ends here as well as 4 to 255.
  if (memoryKind < 1 || memoryKind > MemoryKindCount) return {};
  // Kind 2 reads element 1, the EEPROM text. The blanks are part of the result; a caller that
  // compares or joins the name has to allow for them.
  return MemoryKindNames[memoryKind - 1];
}

// Looks only at the level, not at any device or mode, so a name comes back even for a voltage that
// the chosen mode does not permit. Whoever lists the levels for a device has to ask VppCodeFor and
// VppPermitted as well.
std::string_view VppLevelName(uint8_t vppIndex) {
  // The same limits as in VppCodeFor, so a level has a name exactly when it has a code. The
  // parameter is one byte wide: a larger number is cut down before this test sees it, and 257
  // would arrive as 1 and pass.
  if (vppIndex < 1 || vppIndex > VppLevelCount) return {};
  // Level 5 reads element 4, the 25 V text. The decimal comma belongs to the display text, so the
  // string is not fit for being parsed back into a number.
  return VppLevelNames[vppIndex - 1];
}

// For a device, pass its Adapter field cast to uint8_t: the 8751 and the 8752 both give 4 and so
// the same text. The variant name for a socket that also takes the 8752 is never returned here;
// the caller has to choose it.
std::string_view AdapterName(uint8_t adapter) {
  // There is no lower test because 0 is a real entry, and the limit is >= because AdapterKindCount
  // counts that entry too: with a count of 5, adapter 4 passes and 5 does not. Copying the "< 1 or
  // > count" form of the other look-ups would lose the text for 0 and let 5 read past the end.
  if (adapter >= AdapterKindCount) return {};
  // No subtraction here, in contrast to the other look-ups: adapter 3 is element 3, the 8748
  // socket.
  return AdapterNames[adapter];
}

}  // namespace viradav
