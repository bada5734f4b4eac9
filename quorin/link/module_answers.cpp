/*
 * Keeps two records of what the vehicle's modules answered: one for the connection and one for the
 * exchange under way. The note functions write to the exchange's record alone, and the outermost
 * Lesson's keep() merges it into the connection's. Without keep(), the notes are dropped when that
 * Lesson ends. Some queries consult both records, with the newer one winning for bitmaps and PID
 * answerers, while answeredBefore reads only what was kept.
 */
#include "quorin/link/module_answers.h"

#include "quorin/link/reply_match.h"

#include <algorithm>

namespace quorin::link {

namespace {

struct Store {
    ModuleAnswerRecord kept;   // the connection's
    ModuleAnswerRecord heard;  // the exchange under way's
    int depth = 0;             // Lessons open
};

Store& store() {
    static Store s;
    return s;
}

size_t at(AnswerKind k) { return size_t(k); }

// A module's bitmaps as heard now, else as kept.
const std::array<uint8_t, 12>* bitmapsOf(uint8_t module) {
    const Store& s = store();
    if (auto it = s.heard.bitmaps.find(module); it != s.heard.bitmaps.end()) return &it->second;
    if (auto it = s.kept.bitmaps.find(module); it != s.kept.bitmaps.end()) return &it->second;
    return nullptr;
}

}  // namespace

std::optional<AnswerKind> bitmapKind(uint8_t pid) {
    switch (pid) {
    case 0x00: return AnswerKind::Bitmap00;
    case 0x20: return AnswerKind::Bitmap20;
    case 0x40: return AnswerKind::Bitmap40;
    default: return std::nullopt;
    }
}

const ModuleAnswerRecord& moduleAnswers() { return store().kept; }

bool answeredBefore(AnswerKind k, uint8_t m) { return store().kept.answered[at(k)].test(m); }

Modules answeredBefore(AnswerKind k) { return store().kept.answered[at(k)]; }

// Completeness heard in the exchange under way counts at once, before any keep().
bool everyModuleKnown(AnswerKind k) { return store().kept.complete[at(k)] || store().heard.complete[at(k)]; }

Modules modulesHeardFunctionally() {
    Modules all;
    for (const ModuleAnswerRecord* r : {&store().kept, &store().heard}) {
        for (AnswerKind k : {AnswerKind::StoredCodes, AnswerKind::PendingCodes, AnswerKind::FreezeCode,
                             AnswerKind::Lamp, AnswerKind::Bitmap00, AnswerKind::Bitmap20, AnswerKind::Bitmap40})
            all |= r->answered[at(k)];
        for (const auto& [pid, a] : r->pids) all |= a.modules;
        for (const auto& [module, b] : r->bitmaps) all.set(module);
    }
    return all;
}

void noteAnswer(AnswerKind k, uint8_t m) { store().heard.answered[at(k)].set(m); }

bool noteReply(AnswerKind k, const uint8_t* frame) {
    const uint8_t m = frame[3];
    // Only kept answers count here, so a lamp answer noted earlier in the same exchange does not
    // turn a later $12 refusal into a noted one.
    if (k == AnswerKind::Lamp && frame[4] == 0x7F && lacksWhatWasAsked(frame[9]) && !answeredBefore(k, m)) return false;
    noteAnswer(k, m);
    return true;
}

void noteEveryModule(AnswerKind k) { store().heard.complete[at(k)] = true; }

void noteSupportBitmap(uint8_t module, uint8_t basePid, const uint8_t* bytes) {
    if (basePid != 0x00 && basePid != 0x20 && basePid != 0x40) return;
    Store& s = store();
    // A module's first bitmap in an exchange starts from its kept bytes. bitmapsOf and keep() take
    // the heard entry whole, so without this copy a new $20 bitmap would blank the known $00 and
    // $40 ranges.
    auto [it, added] = s.heard.bitmaps.try_emplace(module);
    if (added)
        if (const auto* kept = s.kept.bitmaps.count(module) ? &s.kept.bitmaps[module] : nullptr) it->second = *kept;
    // Four bytes per range: base $20 fills bytes 4 to 7. The caller must supply at least four
    // bytes.
    std::copy(bytes, bytes + 4, it->second.begin() + basePid / 8);
}

void notePidAnswerers(uint8_t pid, const PidAnswerers& a) { store().heard.pids[pid] = a; }

bool heardInExchange(uint8_t m) {
    const ModuleAnswerRecord& h = store().heard;
    return std::any_of(h.answered.begin(), h.answered.end(), [m](const Modules& s) { return s.test(m); });
}

Modules modulesWithPid(uint8_t pid) {
    Modules modules;
    if (pid < 0x01 || pid > 0x60) return modules;
    // PIDs count from 1, highest bit first: $0C gives bit 11, which is byte 1, shifted right by 4
    // (mask 0x10).
    const int bit = pid - 1;
    Modules all;
    for (const auto& [module, b] : store().kept.bitmaps) all.set(module);
    for (const auto& [module, b] : store().heard.bitmaps) all.set(module);
    for (int m = 0; m < 256; ++m)
        if (all.test(size_t(m)))
            if (const auto* b = bitmapsOf(uint8_t(m)); b && (((*b)[size_t(bit / 8)] >> (7 - bit % 8)) & 1))
                modules.set(size_t(m));
    return modules;
}

PidAnswerers pidAnswerers(uint8_t pid) {
    const Store& s = store();
    if (auto it = s.heard.pids.find(pid); it != s.heard.pids.end()) return it->second;
    if (auto it = s.kept.pids.find(pid); it != s.kept.pids.end()) return it->second;
    return {};
}

// Only the Lesson that finds the depth at 0 is outermost; it clears notes left from before it.
Lesson::Lesson() : outermost_(store().depth++ == 0) {
    if (outermost_) store().heard = {};
}

Lesson::~Lesson() {
    --store().depth;
    if (outermost_) store().heard = {};
}

void Lesson::keep() {
    // An inner Lesson's notes stay in the shared heard record, and the outermost one decides
    // whether they are kept.
    if (!outermost_) return;
    Store& s = store();
    for (size_t k = 0; k < s.kept.answered.size(); ++k) {
        s.kept.answered[k] |= s.heard.answered[k];
        s.kept.complete[k] = s.kept.complete[k] || s.heard.complete[k];
    }
    for (const auto& [module, b] : s.heard.bitmaps) s.kept.bitmaps[module] = b;
    // The newer answerers replace the kept ones, whereas the answered sets above only grow.
    for (const auto& [pid, a] : s.heard.pids) s.kept.pids[pid] = a;
    s.heard = {};
}

void forgetModules() {
    store().kept = {};
    store().heard = {};
}

// Both records are cleared, or a later keep() would bring the forgotten answers back. Lamp and
// bitmap answers stay.
void forgetCodeAnswers(const Modules& cleared) {
    for (ModuleAnswerRecord* r : {&store().kept, &store().heard})
        for (AnswerKind k : {AnswerKind::StoredCodes, AnswerKind::PendingCodes, AnswerKind::ModuleCodes,
                             AnswerKind::FailureRecords, AnswerKind::FreezeCode})
            r->answered[at(k)] &= ~cleared;
}

}  // namespace quorin::link
