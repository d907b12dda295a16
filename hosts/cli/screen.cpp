/*
 * Turns a screen model into lines of terminal text. LayOutScreen sorts the nodes into reading
 * order and appends lines for what each one shows; Render then adds the prefix and the line
 * breaks. Buttons and input fields share one numbering: a node's id is appended to `view.buttons`
 * just before its number is printed, so number N belongs to index N - 1. Nothing is kept between
 * calls.
 */
#include "hosts/cli/screen.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

namespace cli {

namespace {

constexpr std::size_t kBarCells = 10;

// Empty text counts as blank. The character is taken as unsigned because isspace is undefined for
// negative values.
bool Blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isspace(c) != 0; });
}

std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

std::string LastName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string VideoLine(const host::ScreenClip& video) {
  const auto dot = video.clip.rfind('.');
  std::string kind = dot == std::string::npos ? "" : video.clip.substr(dot + 1);
  for (char& c : kind) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Rounds once, to whole tenths, and splits the integer, so that the carry comes out right: 29.96
  // s gives 300 tenths and "30,0". Lengths that round to 0 tenths are left out of the line.
  const long tenths = std::lround(video.length * 10);
  std::string line = "[video] " + video.clip + " (" + (kind.empty() ? "video" : kind);
  if (tenths > 0)
    line += ", " + std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " s";
  return line + (video.playing ? ") reproduciendo" : ") detenido");
}

// NaN is treated as empty, since clamp would let it through. The clamp also keeps `kBarCells -
// cells` from going below zero. A fill of 0.25 gives 2.5 cells, which rounds up: "[###-------]
// 25%".
std::string FillBar(float fill) {
  const float f = std::isnan(fill) ? 0.0f : std::clamp(fill, 0.0f, 1.0f);
  const auto cells = static_cast<std::size_t>(std::lround(f * kBarCells));
  return "[" + std::string(cells, '#') + std::string(kBarCells - cells, '-') + "] " +
         std::to_string(std::lround(f * 100)) + "%";
}

ScreenView LayOutScreen(const host::ScreenModel& model) {
  ScreenView view;
  view.lines.push_back(model.scene.empty() ? "(no scene loaded)" : "== " + model.scene + " ==");

  std::vector<const host::ScreenNode*> order;
  // Nodes whose text serves as a button's label; the button line already shows it, so they get no
  // line of their own.
  std::set<int> labels;
  for (const auto& n : model.nodes) {
    order.push_back(&n);
    if (n.button && n.button->labelNode) labels.insert(*n.button->labelNode);
  }
  // Drawing order breaks ties, and nodes without a rectangle keep it among themselves.
  std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
    if (a->rect.has_value() != b->rect.has_value()) return a->rect.has_value();
    if (!a->rect) return false;
    if (a->rect->y != b->rect->y) return a->rect->y < b->rect->y;
    return a->rect->x < b->rect->x;
  });

  for (const host::ScreenNode* n : order) {
    if (n->button) {
      const std::string& label = n->button->label;
      // A button without readable text is named after its object: "Canvas/Menu/Start" becomes
      // "(Start)".
      std::string name = !Blank(label) ? OneLine(label) : "(" + LastName(n->path) + ")";
      view.buttons.push_back(n->id);
      std::string line = "[" + std::to_string(view.buttons.size()) + "] " + name;
      if (n->button->locked) line += " (bloqueado)";
      view.lines.push_back(std::move(line));
    } else if (n->text && !labels.count(n->id) && !Blank(n->text->value)) {
      std::size_t start = 0;
      const std::string& s = n->text->value;
      // Equality is allowed so that text ending in a line break keeps its last, empty line: "a\n"
      // gives "a" and "".
      while (start <= s.size()) {
        const std::size_t end = s.find('\n', start);
        view.lines.push_back(s.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
      }
    }
    if (n->input) {
      // Fields share the buttons' numbers: "N text" types into one.
      view.buttons.push_back(n->id);
      view.lines.push_back("[" + std::to_string(view.buttons.size()) + "] ✎ «" +
                           OneLine(n->input->text) + "»");
    }
    if (n->image && n->image->fill < 1.0f) view.lines.push_back(FillBar(n->image->fill));
    for (const host::ScreenClip& video : model.videos) {
      if (video.id == n->id && !video.clip.empty()) view.lines.push_back(VideoLine(video));
    }
    if (model.web && model.web->id == n->id && model.web->visible && !model.web->url.empty()) {
      view.lines.push_back("[web] " + model.web->url);
    }
  }
  if (model.ar) view.lines.push_back("(RA) escribe «toca» para tocar el centro de la pantalla");
  return view;
}

std::string Render(const ScreenView& view) {
  std::string out;
  for (const auto& line : view.lines) out += "| " + line + "\n";
  return out;
}

}  // namespace cli
