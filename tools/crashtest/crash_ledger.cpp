/*
 * A fixed table of key schedules decides which keys a frame writes, and each value is computed
 * from the frame number alone. Writing a frame and rebuilding the state after it draw on the same
 * table and value function, so they cannot drift apart. Checking a store makes two passes: each
 * key against the acknowledged frame, then the whole store against the state after the frame it
 * claims to hold. Nothing is kept between calls but the constant table.
 */
#include "tools/crashtest/crash_ledger.hpp"

#include <charconv>
#include <cstdint>
#include <string_view>

namespace crashtest {

namespace {

enum class Kind { Number, Negative, Text, Big };

// One key and the frames that write it: those with frame % period == offset.
struct Series {
  // Keys must be unique: emplace would silently drop a second series with the same key.
  std::string key;
  int period;
  // Must lie in 0..period-1, or no frame ever matches.
  int offset;
  Kind kind;
};

const std::vector<Series>& AllSeries() {
  static const std::vector<Series> series = [] {
    std::vector<Series> list{{"frame", 1, 0, Kind::Number}, {"big", 50, 0, Kind::Big}};
    // Seventeen offsets over a period of 17 make every frame write exactly one of these keys.
    // Frame 28 writes "n11", as 28 % 17 is 11.
    for (int r = 0; r < 17; ++r) list.push_back({"n" + std::to_string(r), 17, r, Kind::Number});
    for (int r = 0; r < 3; ++r)
      list.push_back({"neg" + std::to_string(r), 21, 7 * r, Kind::Negative});
    for (int r = 0; r < 11; ++r) list.push_back({"s" + std::to_string(r), 11, r, Kind::Text});
    return list;
  }();
  return series;
}

// Refusing frames below 1 also turns away the 0 that FrameNamedBy returns for an unreadable value.
bool Writes(const Series& s, int frame) { return frame >= 1 && frame % s.period == s.offset; }

// The last frame up to `frame` that writes `s`, or 0 when none has yet.
int LastWrite(const Series& s, int frame) {
  if (frame < 1) return 0;
  // Adding the period keeps the remainder non-negative when frame is below offset. For period 21
  // and offset 7, frame 30 goes back 2 to 28, while frame 5 goes back 19 to -14, which becomes 0.
  const int back = ((frame - s.offset) % s.period + s.period) % s.period;
  const int last = frame - back;
  return last >= 1 ? last : 0;
}

engine::PrefValue ValueOf(const Series& s, int frame) {
  const std::string head = "v" + std::to_string(frame) + ":";
  switch (s.kind) {
    case Kind::Number:
      return frame;
    case Kind::Negative:
      return -frame;
    case Kind::Text: {
      std::string text = head;
      // Text length varies with the frame, in multibyte characters too: frame 100 gives "v100:",
      // two repeats and three x's.
      for (int i = 0; i < frame % 7; ++i) text += "ñandú·";
      return text + std::string(static_cast<std::size_t>(frame % 97), 'x');
    }
    case Kind::Big:
      return head + std::string(48 << 10, static_cast<char>('a' + frame % 26));
  }
  return 0;
}

// The frame a stored value names, or 0 when it names none.
int FrameNamedBy(const Series& s, const engine::PrefValue& value) {
  if (const int* number = std::get_if<int>(&value)) {
    if (s.kind == Kind::Number) return *number;
    // INT32_MIN has no positive int counterpart, so negating it would overflow.
    if (s.kind == Kind::Negative && *number < 0 && *number != INT32_MIN) return -*number;
    return 0;
  }
  const std::string& text = std::get<std::string>(value);
  if (s.kind != Kind::Text && s.kind != Kind::Big) return 0;
  if (text.size() < 3 || text[0] != 'v') return 0;
  int frame = 0;
  auto [end, error] = std::from_chars(text.data() + 1, text.data() + text.size(), frame);
  // The end test comes first because *end may not be read past the last character.
  if (error != std::errc() || end == text.data() + text.size() || *end != ':') return 0;
  return frame;
}

std::string Describe(const engine::PrefValue& value) {
  if (const int* number = std::get_if<int>(&value)) return std::to_string(*number);
  const std::string& text = std::get<std::string>(value);
  std::string shown = text.substr(0, 24);
  // Cut at a character boundary so that the report stays readable UTF-8.
  if (shown.size() < text.size()) {
    // Looks at the first byte left out: a continuation byte means the cut splits a character. In
    // frame 101's text byte 24 is the second half of "ñ", so 23 bytes stay.
    while (!shown.empty() && (static_cast<unsigned char>(text[shown.size()]) & 0xC0) == 0x80) {
      shown.pop_back();
    }
  }
  return "\"" + shown + (text.size() > shown.size() ? "...\"" : "\"");
}

}  // namespace

engine::Prefs::Map Ledger::WritesOf(int frame) {
  engine::Prefs::Map writes;
  for (const Series& s : AllSeries()) {
    if (Writes(s, frame)) writes.emplace(s.key, ValueOf(s, frame));
  }
  return writes;
}

void Ledger::Write(engine::Prefs& prefs, int frame) {
  for (const auto& [key, value] : WritesOf(frame)) {
    if (const int* number = std::get_if<int>(&value)) {
      prefs.SetInt(key, *number);
    } else {
      prefs.SetString(key, std::get<std::string>(value));
    }
  }
}

engine::Prefs::Map Ledger::StateAfter(int frame) {
  engine::Prefs::Map state;
  for (const Series& s : AllSeries()) {
    if (int last = LastWrite(s, frame)) state.emplace(s.key, ValueOf(s, last));
  }
  return state;
}

int Ledger::FrameOf(const engine::Prefs::Map& store) {
  auto it = store.find("frame");
  const int* frame = it == store.end() ? nullptr : std::get_if<int>(&it->second);
  // A "frame" key holding text or a non-positive number counts as frame 0.
  return frame && *frame > 0 ? *frame : 0;
}

Ledger::Verdict Ledger::Check(const engine::Prefs::Map& store, int acknowledged) {
  Verdict verdict;
  for (const Series& s : AllSeries()) {
    const int promised = LastWrite(s, acknowledged);
    // Nothing is promised for a key not yet due, so with `acknowledged` 0 this pass finds nothing.
    if (promised == 0) continue;
    auto it = store.find(s.key);
    if (it == store.end()) {
      ++verdict.lostValues;
      verdict.problems.push_back(s.key + ": missing; frame " + std::to_string(promised) +
                                 " wrote it and was acknowledged");
      continue;
    }
    const int named = FrameNamedBy(s, it->second);
    // Rebuilding the value from the frame it names catches damage anywhere in it, not just in its
    // head. A frame newer than the promised one passes, since a commit can outrun its
    // acknowledgement.
    if (!Writes(s, named) || it->second != ValueOf(s, named)) {
      ++verdict.lostValues;
      verdict.problems.push_back(s.key + ": holds " + Describe(it->second) +
                                 ", which no frame wrote");
    } else if (named < promised) {
      ++verdict.lostValues;
      verdict.problems.push_back(s.key + ": holds frame " + std::to_string(named) +
                                 "'s value; frame " + std::to_string(promised) +
                                 "'s was acknowledged");
    }
  }

  const int frame = FrameOf(store);
  // Measured from the store's own frame, so a half-written frame shows even when no acknowledged
  // value is lost.
  const engine::Prefs::Map whole = StateAfter(frame);
  verdict.wholeFrame = store == whole;
  if (!verdict.wholeFrame) {
    std::string differences;
    int shown = 0;
    auto note = [&](const std::string& key, const std::string& what) {
      // Only the first four differences are spelled out.
      if (shown++ < 4) differences += (differences.empty() ? "" : ", ") + key + " " + what;
    };
    for (const auto& [key, value] : store) {
      auto want = whole.find(key);
      if (want == whole.end()) {
        note(key, "should be absent");
      } else if (want->second != value) {
        note(key, "is " + Describe(value) + " instead of " + Describe(want->second));
      }
    }
    for (const auto& [key, value] : whole) {
      if (!store.contains(key)) note(key, "is missing");
    }
    verdict.problems.push_back("the store is not the state after frame " + std::to_string(frame) +
                               " (" + differences + ")");
  }
  return verdict;
}

}  // namespace crashtest
