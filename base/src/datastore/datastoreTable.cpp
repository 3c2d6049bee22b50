// The system's data-store item table: 164 constant records, one per item, in item order.
#include "base/src/datastore/datastore.h"

namespace {

// Size hooks of the block items.
uint32_t size8(uint32_t) { return 8; }
uint32_t size12(uint32_t) { return 12; }
uint32_t size14(uint32_t) { return 14; }
uint32_t size16(uint32_t) { return 16; }
uint32_t size20(uint32_t) { return 20; }
uint32_t size25(uint32_t) { return 25; }
uint32_t size48(uint32_t) { return 48; }
uint32_t size80(uint32_t) { return 80; }

constexpr uint32_t STORED = 0;
constexpr uint32_t VOLATILE = 1;

// An item of the system's table: refresh, load, change and convert hooks and display settings
// are not used by any item.
constexpr DatastoreItemDef item(uint32_t id, uint32_t type, float minimum, float maximum, uint32_t volatileItem,
                                uint32_t event, DatastoreSizeHook sizeHook = nullptr, uint32_t notAccessible = 0) {
  return DatastoreItemDef{id, sizeHook, notAccessible, type, minimum, maximum, 0, 0, nullptr, nullptr, nullptr, 0,
                          nullptr, 0, volatileItem, 1, nullptr, 0.0f, 0, 0.0f, 0, event};
}

}  // namespace

const DatastoreItemDef datastoreItemTable[DATASTORE_ITEM_COUNT] = {
    item(0, DS_UINT32, 0.0f, 0.0f, STORED, 0),
    item(1, DS_BLOCK, 0.0f, 0.0f, STORED, 0, size25),
    item(2, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(3, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(4, DS_BLOCK, 0.0f, 0.0f, STORED, 0, size16),
    item(5, DS_BLOCK, 0.0f, 0.0f, STORED, 0, size20),
    item(6, DS_BLOCK, 0.0f, 0.0f, STORED, 0, size14),
    item(7, DS_BLOCK, 0.0f, 0.0f, STORED, 0, size8),
    item(8, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(9, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(10, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(11, DS_BLOCK, 0.0f, 0.0f, STORED, 0, size80),
    item(12, DS_RAW, 0.0f, 0.0f, STORED, 0, size48, 1),
    item(13, DS_RAW, 0.0f, 0.0f, STORED, 0, size48, 1),
    item(14, DS_RAW, 0.0f, 0.0f, STORED, 0, size12, 1),
    item(15, DS_RAW, 0.0f, 0.0f, STORED, 0, size12, 1),
    item(16, DS_RAW, 0.0f, 0.0f, STORED, 0, size12, 1),
    item(17, DS_RAW, 0.0f, 0.0f, STORED, 0, size12, 1),
    item(18, DS_RAW, 0.0f, 0.0f, STORED, 0, size12, 1),
    item(19, DS_RAW, 0.0f, 0.0f, STORED, 0, size12, 1),
    item(20, DS_RAW, 0.0f, 0.0f, STORED, 0, size12, 1),
    item(21, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(22, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(23, DS_SINT32, 0.0f, 27750.0f, STORED, 24),  // EV_SimulatedSpeedChanged
    item(24, DS_UINT32, 0.0f, 90000.0f, STORED, 0),
    item(25, DS_UINT16, 0.0f, 999.0f, STORED, 25),  // EV_SpeedLossTimeDelayChanged
    item(26, DS_UINT8, 0.0f, 0.0f, STORED, 26),  // EV_SpeedSourceChanged
    item(27, DS_BOOL, 0.0f, 0.0f, STORED, 0),
    item(28, DS_UINT16, 0.0f, 100.0f, STORED, 53),  // EV_SwitchPointToDoubleChanged
    item(29, DS_UINT16, 0.0f, 100.0f, STORED, 54),  // EV_SwitchPointToSingleChanged
    item(30, DS_UINT16, 4000.0f, 25000.0f, STORED, 55),  // EV_HighPressureAlarmChanged
    item(31, DS_UINT16, 1.0f, 99.0f, STORED, 56),  // EV_DropletSizeDampingChanged
    item(32, DS_UINT16, 0.0f, 65535.0f, STORED, 57),  // EV_NozzleModeChanged
    item(33, DS_UINT16, 0.0f, 65535.0f, STORED, 0),
    item(34, DS_UINT16, 0.0f, 65535.0f, STORED, 58),  // EV_LastNonForceOperationModeChanged
    item(35, DS_UINT16, 0.0f, 65535.0f, STORED, 0),
    item(36, DS_UINT16, 0.0f, 65535.0f, STORED, 0),
    item(37, DS_BOOL, 0.0f, 0.0f, STORED, 0),
    item(38, DS_BOOL, 0.0f, 0.0f, STORED, 59),  // EV_TurnCompensationEnabledChanged
    item(39, DS_BOOL, 0.0f, 0.0f, STORED, 0),
    item(40, DS_BOOL, 0.0f, 0.0f, STORED, 60),  // EV_TurnCompVisualEnableChanged
    item(41, DS_UINT16, 0.0f, 65535.0f, STORED, 0),
    item(42, DS_UINT16, 0.0f, 65535.0f, STORED, 0),
    item(43, DS_BOOL, 0.0f, 0.0f, STORED, 62),  // EV_PulsaraDisengagedChanged
    item(44, DS_BOOL, 0.0f, 0.0f, STORED, 0),
    item(45, DS_UINT16, 0.0f, 4.0f, STORED, 63),  // EV_GainPresetActiveChanged
    item(46, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(47, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(48, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(49, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(50, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(51, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(52, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(53, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(54, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(55, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(56, DS_BOOL, 0.0f, 0.0f, STORED, 0),
    item(57, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(58, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(59, DS_UINT16, 0.0f, 25.0f, STORED, 0),
    item(60, DS_UINT16, 0.0f, 25.0f, STORED, 0),
    item(61, DS_UINT16, 0.0f, 25.0f, STORED, 0),
    item(62, DS_UINT16, 0.0f, 25.0f, STORED, 0),
    item(63, DS_UINT16, 0.0f, 25.0f, STORED, 0),
    item(64, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(65, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(66, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(67, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(68, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(69, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(70, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(71, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(72, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(73, DS_UINT16, 0.0f, 0.0f, STORED, 0),
    item(74, DS_UINT16, 0.0f, 25.0f, STORED, 38),  // EV_ProportionalGainChanged
    item(75, DS_UINT16, 0.0f, 0.0f, STORED, 39),  // EV_IntegralGainChanged
    item(76, DS_UINT16, 0.0f, 0.0f, STORED, 40),  // EV_DerivativeGainChanged
    item(77, DS_BOOL, 0.0f, 0.0f, STORED, 0),
    item(78, DS_BOOL, 0.0f, 0.0f, STORED, 69),  // EV_SpotSprayingQuillonSupportChanged
    item(79, DS_BOOL, 0.0f, 0.0f, STORED, 70),  // EV_SpotSprayingMarrowbySupportChanged
    item(80, DS_UINT16, 0.0f, 65535.0f, STORED, 0),
    item(81, DS_UINT16, 0.0f, 65535.0f, STORED, 0),
    item(82, DS_UINT16, 0.0f, 65535.0f, STORED, 0),
    item(83, DS_BOOL, 0.0f, 0.0f, STORED, 71),  // EV_SpotSprayingTesselSupportChanged
    item(84, DS_UINT16, 0.0f, 99.0f, STORED, 82),  // EV_EcsModelChanged
    item(85, DS_BOOL, 0.0f, 0.0f, STORED, 0),
    item(86, DS_BOOL, 0.0f, 0.0f, STORED, 72),  // EV_SpotSprayingFieldhawSupportChanged
    item(87, DS_BOOL, 0.0f, 0.0f, STORED, 73),  // EV_SpotSprayingPrandellSupportChanged
    item(88, DS_BOOL, 0.0f, 0.0f, STORED, 74),  // EV_SpotSprayingNorcombeSupportChanged
    item(89, DS_SINT32, 0.0f, 27750.0f, VOLATILE, 0),
    item(90, DS_SINT32, 0.0f, 2000000000.0f, VOLATILE, 0),
    item(91, DS_SINT32, 0.0f, 2000000000.0f, VOLATILE, 0),
    item(92, DS_SINT32, 0.0f, 2000000000.0f, VOLATILE, 0),
    item(93, DS_SINT32, 0.0f, 2000000000.0f, VOLATILE, 0),
    item(94, DS_SINT32, 0.0f, 2000000000.0f, VOLATILE, 0),
    item(95, DS_SINT32, 0.0f, 2000000000.0f, VOLATILE, 0),
    item(96, DS_SINT32, 0.0f, 2000000000.0f, VOLATILE, 0),
    item(97, DS_UINT16, 0.0f, 65535.0f, VOLATILE, 0),
    item(98, DS_BOOL, 0.0f, 1.0f, VOLATILE, 0),
    item(99, DS_UINT16, 0.0f, 1.0f, VOLATILE, 61),  // EV_RegulationBaseChanged
    item(100, DS_UINT16, 0.0f, 65535.0f, VOLATILE, 0),
    item(101, DS_UINT16, 0.0f, 65535.0f, VOLATILE, 0),
    item(102, DS_UINT16, 0.0f, 65535.0f, VOLATILE, 0),
    item(103, DS_UINT16, 0.0f, 65535.0f, VOLATILE, 0),
    item(104, DS_UINT16, 0.0f, 65535.0f, VOLATILE, 0),
    item(105, DS_UINT16, 0.0f, 65535.0f, VOLATILE, 0),
    item(106, DS_UINT16, 0.0f, 65535.0f, VOLATILE, 0),
    item(107, DS_UINT16, 0.0f, 65535.0f, VOLATILE, 0),
    item(108, DS_UINT16, 0.0f, 65535.0f, VOLATILE, 0),
    item(109, DS_UINT16, 0.0f, 65535.0f, VOLATILE, 0),
    item(110, DS_UINT16, 0.0f, 65535.0f, VOLATILE, 0),
    item(111, DS_UINT16, 0.0f, 65535.0f, VOLATILE, 0),
    item(112, DS_UINT16, 0.0f, 65535.0f, VOLATILE, 0),
    item(113, DS_UINT16, 0.0f, 65535.0f, VOLATILE, 0),
    item(114, DS_SINT16, -32000.0f, 32000.0f, VOLATILE, 0),
    item(115, DS_UINT16, 0.0f, 65535.0f, VOLATILE, 0),
    item(116, DS_UINT16, 0.0f, 65535.0f, VOLATILE, 0),
    item(117, DS_UINT16, 0.0f, 65535.0f, VOLATILE, 0),
    item(118, DS_BOOL, 0.0f, 1.0f, VOLATILE, 0),
    item(119, DS_BOOL, 0.0f, 1.0f, VOLATILE, 0),
    item(120, DS_UINT16, 0.0f, 65535.0f, VOLATILE, 0),
    item(121, DS_BOOL, 0.0f, 1.0f, VOLATILE, 32),  // EV_AllSectionsOffChanged
    item(122, DS_UINT16, 1.0f, 2000.0f, VOLATILE, 33),  // EV_NozzleSpacingChanged
    item(123, DS_UINT16, 5000.0f, 30000.0f, VOLATILE, 34),  // EV_PressureSensorMaxChanged
    item(124, DS_UINT16, 20.0f, 40.0f, VOLATILE, 35),  // EV_MinimumDutyCycleChanged
    item(125, DS_UINT16, 0.0f, 100.0f, VOLATILE, 36),  // EV_ControlHoldDelayChanged
    item(126, DS_UINT16, 0.0f, 4.0f, VOLATILE, 37),  // EV_GainPresetSetupChanged
    item(127, DS_UINT16, 5.0f, 25.0f, VOLATILE, 41),  // EV_PWMFrequencyChanged
    item(128, DS_UINT16, 0.0f, 128.0f, VOLATILE, 42),  // EV_OnPulseDurationChanged
    item(129, DS_UINT16, 5.0f, 20.0f, VOLATILE, 43),  // EV_HoldCurrentFreqAdjChanged
    item(130, DS_UINT16, 0.0f, 20.0f, VOLATILE, 44),  // EV_HoldCurrentDutyCycleChanged
    item(131, DS_UINT16, 0.0f, 255.0f, VOLATILE, 45),  // EV_PhaseOffsetChanged
    item(132, DS_UINT16, 0.0f, 2110.0f, VOLATILE, 46),  // EV_JumpPointChanged
    item(133, DS_UINT16, 70.0f, 100.0f, VOLATILE, 47),  // EV_MaxDutyCycleChanged
    item(134, DS_UINT16, 0.0f, 100.0f, VOLATILE, 48),  // EV_PWMOffTimeChanged
    item(135, DS_UINT16, 0.0f, 200.0f, VOLATILE, 49),  // EV_LowVoltageLimitChanged
    item(136, DS_UINT16, 0.0f, 200.0f, VOLATILE, 50),  // EV_HighVoltageLimitChanged
    item(137, DS_UINT16, 0.0f, 200.0f, VOLATILE, 51),  // EV_LowAmpsLimitChanged
    item(138, DS_UINT16, 0.0f, 200.0f, VOLATILE, 52),  // EV_HighAmpsLimitChanged
    item(139, DS_UINT32, 0.0f, 4000000000.0f, VOLATILE, 0),
    item(140, DS_BOOL, 0.0f, 1.0f, VOLATILE, 0),
    item(141, DS_BOOL, 0.0f, 1.0f, VOLATILE, 0),
    item(142, DS_BOOL, 0.0f, 1.0f, VOLATILE, 0),
    item(143, DS_BOOL, 0.0f, 1.0f, VOLATILE, 0),
    item(144, DS_BOOL, 0.0f, 1.0f, VOLATILE, 0),
    item(145, DS_BOOL, 0.0f, 1.0f, VOLATILE, 0),
    item(146, DS_BOOL, 0.0f, 1.0f, VOLATILE, 0),
    item(147, DS_BOOL, 0.0f, 1.0f, VOLATILE, 0),
    item(148, DS_BOOL, 0.0f, 1.0f, VOLATILE, 0),
    item(149, DS_BOOL, 0.0f, 1.0f, VOLATILE, 0),
    item(150, DS_BOOL, 0.0f, 1.0f, VOLATILE, 0),
    item(151, DS_BOOL, 0.0f, 1.0f, VOLATILE, 0),
    item(152, DS_BOOL, 0.0f, 1.0f, VOLATILE, 0),
    item(153, DS_BOOL, 0.0f, 1.0f, VOLATILE, 0),
    item(154, DS_BOOL, 0.0f, 1.0f, VOLATILE, 0),
    item(155, DS_BOOL, 0.0f, 1.0f, VOLATILE, 0),
    item(156, DS_BOOL, 0.0f, 1.0f, VOLATILE, 0),
    item(157, DS_BOOL, 0.0f, 1.0f, VOLATILE, 0),
    item(158, DS_UINT16, 0.0f, 65535.0f, VOLATILE, 0),
    item(159, DS_UINT16, 0.0f, 65535.0f, VOLATILE, 0),
    item(160, DS_UINT16, 0.0f, 65535.0f, VOLATILE, 0),
    item(161, DS_UINT16, 0.0f, 65535.0f, VOLATILE, 0),
    item(162, DS_UINT16, 0.0f, 65535.0f, VOLATILE, 0),
    item(163, DS_BOOL, 0.0f, 1.0f, VOLATILE, 0),
};
