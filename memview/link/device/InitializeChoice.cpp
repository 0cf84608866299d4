/*
 * Turns the user's answers and the memory's format state into an InitializeKind, then maps that
 * kind to the one MemoryDevice operation that carries it out.
 */
#include "memview/link/device/InitializeChoice.h"

namespace zanto {

namespace {

bool Ask(InitializeQuestions* questions, unsigned id, const char* text) {
    if (!questions) return true;
    return questions->AskYesNo(id, text);
}

}  // namespace

InitializeKind ChooseInitialization(MemoryDevice& device, InitializeQuestions* questions) {
    // The data-loss question comes first, so a No leaves the memory unread; the format check runs
    // only after a Yes.
    if (!Ask(questions, kInitializeQuestionId, kInitializeQuestion))
        return InitializeKind::Declined;
    FormatState state = FormatState::Unknown;
    if (!device.CheckFormat(&state)) return InitializeKind::NotRecognised;
    switch (state) {
    case FormatState::Formatted: return InitializeKind::Quick;
    case FormatState::NeedsScan: return InitializeKind::Scan;
    // A memory formatted by other equipment gets a second question, and only its Yes leads to the
    // scan for bad blocks.
    case FormatState::OtherEquipment:
        return Ask(questions, kOtherEquipmentQuestionId, kOtherEquipmentQuestion)
                   ? InitializeKind::Scan
                   : InitializeKind::Declined;
    case FormatState::OlderFormat:
    case FormatState::OlderFormatDamaged: return InitializeKind::Convert;
    // Unknown after a check that succeeded ends like a failed check.
    case FormatState::Unknown: break;
    }
    return InitializeKind::NotRecognised;
}

bool RunInitialization(MemoryDevice& device, InitializeKind kind, ProgressSink* progress) {
    switch (kind) {
    case InitializeKind::Quick: return device.InitializeQuick(progress);
    case InitializeKind::Scan: return device.InitializeWithScan(progress);
    case InitializeKind::Convert: return device.ConvertFormat(progress);
    case InitializeKind::Declined:
    case InitializeKind::NotRecognised: break;
    }
    return false;
}

}  // namespace zanto
