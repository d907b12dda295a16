/*
 * Runs a web view component and gives the engine its file access, path and address conversion, and
 * downloads. WebView forwards its calls to a backend, made at first need, and once a frame
 * collects the backend's due events and hands them to the owner's callbacks. Reads and writes
 * under a folder first reduce the name to plain parts, then open it relative to the folder's
 * descriptor so that links cannot lead out. Downloads share one Fetcher per runtime, which moves
 * forward when a waiting routine or PollFetches polls it. Failures come back as empty values,
 * false, Error events or an error text in the result.
 */
#include "engine/web/web.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/core/runtime.hpp"
#include "engine/core/text.hpp"

namespace engine {

namespace {

// The scheme of an address ("http" for "HTTP://x"), or "" when it has none.
std::string SchemeOf(std::string_view address) {
  // An address without "://" has no scheme here, and neither has "://x", where nothing stands
  // before the mark.
  const auto at = address.find("://");
  if (at == std::string_view::npos || at == 0) return "";
  for (char c : address.substr(0, at)) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
      return "";
    }
  }
  return Lower(address.substr(0, at));
}

// Reads the terms of `entrena.call(...)`: quoted texts and navigator.userAgent joined by "+".
std::optional<std::string> BridgeCall(std::string_view script, const std::string& userAgent) {
  auto trim = [](std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
  };
  script = trim(script);
  // One closing semicolon is allowed, with spaces on either side of it, hence the second trim.
  if (!script.empty() && script.back() == ';') script = trim(script.substr(0, script.size() - 1));
  constexpr std::string_view kOpen = "entrena.call(";
  if (!script.starts_with(kOpen) || !script.ends_with(")")) return std::nullopt;
  // The opening text is 13 characters long, so the 17 characters of entrena.call('a') leave 17 -
  // 13 - 1 = 3, the quoted 'a'. The opening ends in "(", so it cannot overlap the closing ")" and
  // the length cannot drop below zero.
  std::string_view rest = script.substr(kOpen.size(), script.size() - kOpen.size() - 1);
  std::string out;
  // Each turn takes one term and then wants the end or a "+". An empty call, or a "+" with nothing
  // after it, comes back here with an empty rest and is refused.
  while (true) {
    rest = trim(rest);
    if (rest.empty()) return std::nullopt;
    if (rest.front() == '\'' || rest.front() == '"') {
      const char quote = rest.front();
      std::size_t i = 1;
      for (; i < rest.size() && rest[i] != quote; ++i) {
        // The backslash is dropped and the character after it is kept as it stands, so an escaped
        // quote does not end the text.
        if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
        out += rest[i];
      }
      // The loop ran off the end without meeting the closing quote.
      if (i >= rest.size()) return std::nullopt;
      rest.remove_prefix(i + 1);
    } else if (rest.starts_with("navigator.userAgent")) {
      out += userAgent;
      rest.remove_prefix(std::string_view("navigator.userAgent").size());
    } else {
      return std::nullopt;
    }
    rest = trim(rest);
    if (rest.empty()) return out;
    if (rest.front() != '+') return std::nullopt;
    rest.remove_prefix(1);
  }
}

}  // namespace

// ---- headless view -------------------------------------------------------------------------

void HeadlessWebView::Init(const WebViewOptions& options) {
  userAgent_ = options.userAgent.empty() ? std::string(kHeadlessUserAgent) : options.userAgent;
}

void HeadlessWebView::Queue(WebEvent event, std::string text) {
  // Due one frame later: an event queued in frame 10 is held back by Take(10) and given out by
  // Take(11). Callers therefore don't get their callback while still inside the call that caused
  // it, much as with a real page.
  queue_.push_back({runtime_.GetTime().frameCount + 1, {event, std::move(text)}});
}

void HeadlessWebView::LoadURL(const std::string& url) {
  const std::string scheme = SchemeOf(url);
  if (scheme == "http" || scheme == "https") {
    Queue(WebEvent::Started, url);
    Queue(WebEvent::Loaded, url);
    return;
  }
  if (scheme == "file") {
    // A file address counts as loaded when it leads to an existing regular file; a folder gives an
    // Error event. The error_code overload keeps a failed lookup from throwing.
    const std::optional<std::string> path = LocalPathOf(url);
    std::error_code ec;
    if (path && std::filesystem::is_regular_file(*path, ec)) {
      Queue(WebEvent::Started, url);
      Queue(WebEvent::Loaded, url);
    } else {
      Queue(WebEvent::Error, "file not found: " + url);
    }
    return;
  }
  Queue(WebEvent::Error, "unsupported address: " + url);
}

void HeadlessWebView::EvaluateJS(const std::string& script) {
  // A script in any other form than the bridge call is dropped without an event, as there is no
  // page to run it.
  if (auto text = BridgeCall(script, userAgent_)) Queue(WebEvent::FromPage, std::move(*text));
}

std::vector<WebMessage> HeadlessWebView::Take(int frame) {
  std::vector<WebMessage> due;
  // The predicate does two jobs: it moves a due message into the result and, by returning true,
  // has the emptied entry erased. Messages for later frames stay queued.
  std::erase_if(queue_, [&](Due& d) {
    if (d.frame > frame) return false;
    due.push_back(std::move(d.message));
    return true;
  });
  return due;
}

// ---- the component -------------------------------------------------------------------------

WebViewBackend& WebView::Backend() {
  // The host's factory gets the first say; with no factory, or one that returns nothing, the
  // headless view steps in, so the reference returned is always to a live backend.
  if (!backend_) {
    auto& host = GetRuntime().Shared<WebViewHost>();
    if (host.make) backend_ = host.make(GetRuntime());
    if (!backend_) backend_ = std::make_unique<HeadlessWebView>(GetRuntime());
  }
  return *backend_;
}

void WebView::Init(WebViewCallbacks callbacks, const WebViewOptions& options) {
  callbacks_ = std::move(callbacks);
  // Kept beside the raw owner in callbacks_: when that one is non-null but owner_ is no longer
  // set, OnFrame knows that the owner has gone.
  owner_ = callbacks_.owner;
  Backend().Init(options);
}

void WebView::SetMargins(int left, int top, int right, int bottom, bool relative) {
  // The values are kept in the component's own fields as well, since Reflect exposes those and not
  // the backend's state.
  marginLeft = left;
  marginTop = top;
  marginRight = right;
  marginBottom = bottom;
  marginsRelative = relative;
  Backend().SetMargins(left, top, right, bottom, relative);
}

void WebView::SetTextZoom(int percent) {
  textZoom = percent;
  Backend().SetTextZoom(percent);
}

void WebView::SetVisibility(bool show) {
  visible = show;
  Backend().SetVisibility(show);
}

void WebView::LoadURL(const std::string& address) {
  url = address;
  Backend().LoadURL(address);
}

void WebView::EvaluateJS(const std::string& script) { Backend().EvaluateJS(script); }

void WebView::OnFrame() {
  // No backend means that nothing was asked for yet, so none is made just to be polled.
  if (!backend_) return;
  for (auto& message : backend_->Take(GetRuntime().GetTime().frameCount)) {
    // Checked again before each message, because the handler of the previous one may have
    // destroyed this object or its backend. The messages left over are then dropped.
    if (GetObject().IsDestroyed() || !backend_) return;
    // This list and the one below are both indexed by the value of WebEvent, so their order must
    // match the enumerators. A new event needs an entry in both, at the same place.
    static constexpr std::string_view kNames[] = {"CallFromJS",      "CallOnError",
                                                  "CallOnHttpError", "CallOnLoaded",
                                                  "CallOnStarted",   "CallOnHooked"};
    const std::function<void(const std::string&)>* handlers[] = {
        &callbacks_.fromPage, &callbacks_.error,   &callbacks_.httpError,
        &callbacks_.loaded,   &callbacks_.started, &callbacks_.hooked};
    const auto index = static_cast<std::size_t>(message.event);
    const auto& handler = *handlers[index];
    // A handler whose owner is gone has nobody left to tell.
    if (!handler || (callbacks_.owner && !owner_.IsSet())) continue;
    GetRuntime().Dispatch(callbacks_.owner, kNames[index], [&] { handler(message.text); });
  }
}

void WebView::OnDestroy() { backend_.reset(); }

void WebView::Reflect(TypeInfo<WebView>& t) {
  t.Field("url", &WebView::url)
      .Field("visible", &WebView::visible)
      .Field("marginLeft", &WebView::marginLeft)
      .Field("marginTop", &WebView::marginTop)
      .Field("marginRight", &WebView::marginRight)
      .Field("marginBottom", &WebView::marginBottom)
      .Field("textZoom", &WebView::textZoom)
      .Method("LoadURL", &WebView::LoadURL)
      .Method("EvaluateJS", &WebView::EvaluateJS);
}

// ---- files ---------------------------------------------------------------------------------

std::string JoinPath(std::string_view folder, std::string_view name) {
  // Without this case an empty folder would put "/" before the name and turn a relative path into
  // an absolute one. Otherwise "a" and "a/" both give "a/b" for the name "b".
  if (folder.empty()) return std::string(name);
  std::string out(folder);
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}

std::optional<std::string> ReadAllBytes(Log& log, const std::string& path) {
  // Takes the error as an argument, so that errno is read at the failing call and not after other
  // calls may have changed it.
  auto fail = [&](int error) -> std::optional<std::string> {
    log.Error("ReadAllBytes(): cannot read \"" + path + "\": " + std::strerror(error) +
              "; nothing was read");
    return std::nullopt;
  };
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return fail(errno);
  std::string bytes;
  char buffer[1 << 16];
  while (true) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
    bytes.append(buffer, n);
    // A short read means the end or an error, which ferror tells apart below. A file of exactly
    // 65536 bytes takes a second read that returns 0.
    if (n < sizeof buffer) break;
  }
  // errno is saved before fclose, which may overwrite it.
  const int error = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (error != 0) return fail(error);
  return bytes;
}

// Works on the text alone, without looking at the disk: "a/./b//../c" becomes "a/c", while
// "a/../../b" is refused because the second ".." finds nothing left to take back. Links are the
// business of the functions that open the result.
std::optional<std::string> ContainedFileName(std::string_view name) {
  // A zero byte would end the name early once it is passed on as a C string, so the file opened
  // would not be the one that was checked.
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  std::vector<std::string_view> kept;
  for (std::string_view part : SplitPath(name)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (kept.empty()) return std::nullopt;  // above the folder
      kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  if (kept.empty()) return std::nullopt;  // the folder itself
  std::string out;
  for (std::string_view part : kept) {
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

namespace {

// Shared by the whole process: true tries openat2 first, false goes straight to opening part by
// part.
bool gBeneathBySystem = true;

// What a write makes is its owner's alone: the copies live in the person's data folder.
constexpr mode_t kFileMode = 0600;
// The execute bit is what lets the owner enter the folder and reach the files in it.
constexpr mode_t kFolderMode = 0700;

// A descriptor that closes itself.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  // The source is left with -1, which its destructor skips, so a descriptor is closed once.
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  // The swap hands the old descriptor to `other`, which closes it when it dies. For a temporary,
  // as in `file = Fd()`, that is at the end of the statement.
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Opens `path` (relative, without "." or ".." parts) below the folder `dir`. With `noLinks`
// no link is followed at all; without it, links are followed only while they stay below
// `dir`. Where the system cannot do that, each part is opened in turn without following links.
Fd OpenBeneath(int dir, const std::string& path, int flags, bool noLinks) {
  if (gBeneathBySystem) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    // openat2 rejects a mode other than zero when nothing is to be created, so it is set for
    // O_CREAT alone.
    if ((flags & O_CREAT) != 0) how.mode = kFileMode;
    // A path that leaves `dir` fails with EXDEV and a refused link with ELOOP; WhyNotOpened turns
    // these codes into words.
    how.resolve = RESOLVE_BENEATH | (noLinks ? RESOLVE_NO_SYMLINKS : 0);
    const long fd = ::syscall(SYS_openat2, dir, path.c_str(), &how, sizeof how);
    // ENOSYS means that the kernel lacks the call, E2BIG that it does not know this form of the
    // struct. Just these two lead to the walk below; any other failure is the answer and goes back
    // with errno for the caller to read.
    if (fd >= 0 || (errno != ENOSYS && errno != E2BIG)) return Fd(static_cast<int>(fd));
  }
  const auto parts = SplitPath(path);
  Fd current;
  // `at` is a bare number borrowed from `dir` or `current`, and `current` keeps that folder open
  // while the next part is looked up. For "a/b/c", "a" is opened below `dir`, "b" below "a", and
  // then "c" with the caller's flags.
  int at = dir;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    Fd next(::openat(at, std::string(parts[i]).c_str(),
                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return next;
    current = std::move(next);
    at = current.get();
  }
  return Fd(
      ::openat(at, std::string(parts.back()).c_str(), flags | O_NOFOLLOW | O_CLOEXEC, kFileMode));
}

// Opens the folder `folder`, making it when missing (the folders above it too); the folder
// itself is never reached through a link, the folders above it may be. Sets `why` when it
// cannot.
Fd OpenOwnFolder(const std::string& folder, std::string& why) {
  // A trailing slash leaves an empty last name, so "a/b/" is cut to "a/b". Its leaf "b" can then
  // be created and checked for being a link.
  std::filesystem::path path(folder);
  while (path.has_relative_path() && !path.has_filename()) path = path.parent_path();
  const std::string leaf = path.filename().string();
  // "/", "." and ".." have no name of their own to create or to check for a link, so they are
  // opened as they are.
  if (leaf.empty() || leaf == "." || leaf == "..") {
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) why = std::strerror(errno);
    return dir;
  }
  std::filesystem::path above = path.parent_path();
  // A bare "data" has no parent in its text; it lies in the current folder.
  if (above.empty()) above = ".";
  std::error_code ec;
  // The result is not looked at, since a folder that could not be made shows up as a failed open
  // on the next line.
  std::filesystem::create_directories(above, ec);
  Fd up(::open(above.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!up) {
    why = std::strerror(errno);
    return up;
  }
  auto open = [&] {
    return Fd(::openat(up.get(), leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  };
  Fd dir = open();
  if (!dir && errno == ENOENT) {
    // EEXIST is no failure: something else made the entry after the first try. The second open
    // still refuses it if it is a link.
    if (::mkdirat(up.get(), leaf.c_str(), kFolderMode) != 0 && errno != EEXIST) {
      why = std::strerror(errno);
      return dir;
    }
    dir = open();
  }
  if (!dir) {
    // Saved first, because the fstatat below may change errno.
    const int error = errno;
    struct stat st {};
    const bool link =
        ::fstatat(up.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
    why = link ? "\"" + folder +
                     "\" is a link, and the folder written to is never reached through one"
               : std::strerror(error);
  }
  return dir;
}

// Why opening `path` below `dir` failed, in words: a link in the way is named as such.
std::string WhyNotOpened(int dir, const std::string& path, int error) {
  if (error == EXDEV) return "it leads out of its folder through a link";
  // Either code can come from a link, and ENOTDIR from a plain file in the way too, so the path is
  // checked piece by piece: for "a/b/c" first "a", then "a/b", then the whole. Without a link
  // among them the system's own text is used.
  if (error == ELOOP || error == ENOTDIR) {
    // Which part, if any, is a link.
    std::string so_far;
    for (std::string_view part : SplitPath(path)) {
      so_far += (so_far.empty() ? "" : "/") + std::string(part);
      struct stat st {};
      if (::fstatat(dir, so_far.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        return "\"" + so_far + "\" is a link, and links there are not followed";
      }
    }
  }
  return std::strerror(error);
}

// The name is checked, the folder opened, the subfolders walked, and the bytes written to a
// ".part" file that is renamed into place. Each step after the folder is open works from a held
// descriptor, so renaming a folder meanwhile cannot redirect the write. `shown` is used for
// messages alone.
bool WriteBelow(Log& log, const std::string& folder, std::string_view name, std::string_view bytes,
                const std::string& shown) {
  // The promise in this message holds because the rename is the one step that touches the target,
  // and it comes last.
  auto fail = [&](const std::string& why) {
    log.Error("WriteAllBytes(): cannot write \"" + shown + "\": " + why +
              "; the file was left as it was");
    return false;
  };
  const auto relative = ContainedFileName(name);
  if (!relative) return fail("the name does not name a file inside the folder");
  std::string folderWhy;
  Fd dir = OpenOwnFolder(folder, folderWhy);
  if (!dir) return fail(folderWhy);
  // One folder at a time, creating the missing ones; none may be a link.
  const auto parts = SplitPath(*relative);
  std::string walked;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string part(parts[i]);
    walked += (walked.empty() ? "" : "/") + part;
    Fd next = OpenBeneath(dir.get(), part, O_RDONLY | O_DIRECTORY, true);
    if (!next && errno == ENOENT) {
      if (::mkdirat(dir.get(), part.c_str(), kFolderMode) != 0 && errno != EEXIST) {
        return fail(std::strerror(errno));
      }
      next = OpenBeneath(dir.get(), part, O_RDONLY | O_DIRECTORY, true);
    }
    if (!next) {
      const int error = errno;
      std::string why = WhyNotOpened(dir.get(), part, error);
      // The reason names the link by its last part, while the reader needs the path from the
      // folder. With part "b" and walked "a/b", cutting part.size() + 1 = 2 characters removes the
      // quote and "b", and "a/b" takes their place.
      if (why.starts_with('"')) why = "\"" + walked + why.substr(part.size() + 1);
      return fail(why);
    }
    // The folder held so far passes to `next` and is closed when this turn ends.
    dir = std::move(next);
  }
  // Written beside the target and renamed over it, so the old copy stays whole until then. The
  // ".part" is always a new file: whatever stood there (a leftover, or a link) is removed first.
  const std::string leaf(parts.back());
  const std::string part = leaf + ".part";
  auto create = [&] { return OpenBeneath(dir.get(), part, O_WRONLY | O_CREAT | O_EXCL, true); };
  Fd file = create();
  if (!file && errno == EEXIST && ::unlinkat(dir.get(), part.c_str(), 0) == 0) file = create();
  if (!file) return fail(std::strerror(errno));
  int error = 0;
  // write may take fewer bytes than offered: of 10000, a first call that takes 4096 leaves 5904
  // for the next turn. An interrupted call is repeated from the same place.
  for (std::size_t done = 0; done < bytes.size() && error == 0;) {
    const ssize_t n = ::write(file.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      error = errno;
    else
      done += static_cast<std::size_t>(n);
  }
  // The bytes must reach the disk before the rename; otherwise a crash could leave the new name on
  // an incomplete file.
  if (error == 0 && ::fsync(file.get()) != 0) error = errno;
  file = Fd();
  // A rename replaces a link at the target itself, never what it points to.
  if (error == 0 && ::renameat(dir.get(), part.c_str(), dir.get(), leaf.c_str()) != 0) {
    error = errno;
  }
  // On failure the ".part" is removed as well. The cause already sits in `error`, so the removal
  // cannot hide it.
  if (error != 0) {
    ::unlinkat(dir.get(), part.c_str(), 0);
    return fail(std::strerror(error));
  }
  return true;
}

}  // namespace

// With false, links that stay inside the folder are refused too, since the walk part by part
// follows none.
void ResolveBeneathBySystem(bool use) { gBeneathBySystem = use; }

bool WriteAllBytes(Log& log, const std::string& path, std::string_view bytes) {
  // Cut at the last slash: "a/b.txt" is "b.txt" in "a", "/b.txt" is in "/", and a bare "b.txt" is
  // in the current folder. A path ending in a slash leaves an empty name, which WriteBelow
  // refuses.
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return WriteBelow(log, ".", path, bytes, path);
  return WriteBelow(log, slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1), bytes,
                    path);
}

// Here the name may hold subfolders, as in "a/b.txt", and missing ones are created.
bool WriteAllBytes(Log& log, const std::string& folder, std::string_view name,
                   std::string_view bytes) {
  return WriteBelow(log, folder, name, bytes, JoinPath(folder, name));
}

std::optional<std::string> ReadAllBytes(Log& log, const std::string& folder,
                                        std::string_view name) {
  const std::string shown = JoinPath(folder, name);
  auto fail = [&](const std::string& why) -> std::optional<std::string> {
    log.Error("ReadAllBytes(): cannot read \"" + shown + "\": " + why + "; nothing was read");
    return std::nullopt;
  };
  const auto relative = ContainedFileName(name);
  if (!relative) return fail("the name does not name a file inside the folder");
  // Unlike a write, a read may reach the folder itself through a link, and it creates nothing.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) return fail(std::strerror(errno));
  // Not blocking on the open, so that a pipe in the folder cannot stall the frame.
  Fd file = OpenBeneath(dir.get(), *relative, O_RDONLY | O_NONBLOCK, false);
  if (!file) return fail(WhyNotOpened(dir.get(), *relative, errno));
  // Asked of the open descriptor and not of the name, so the answer is about the very file that is
  // read below, even if the name has been given to another since.
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return fail(S_ISDIR(st.st_mode) ? "Is a directory" : "not a file");
  std::string bytes;
  char buffer[1 << 16];
  while (true) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::strerror(errno));
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

namespace {

// Each byte of `text` but the unreserved ones as %XX.
std::string EscapeFileName(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    // Made unsigned because a byte above 127 could be negative as a char, which is invalid for
    // isalnum and would give a negative index into kHex. A space, 0x20, becomes "%20": 2 from the
    // high half and 0 from the low one.
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Escapes each part on its own, because EscapeFileName would turn the slashes between them into
// "%2F".
std::string EscapePath(std::string_view path) {
  std::string out;
  bool first = true;
  for (std::string_view part : SplitPath(path)) {
    if (!first) out += '/';
    first = false;
    out += EscapeFileName(part);
  }
  return out;
}

// A parsed address that cleans up after itself.
struct Url {
  // May be null when libcurl cannot allocate it, so the users of a Url test it before setting
  // parts, and Get tests it too.
  CURLU* handle = curl_url();
  Url() = default;
  Url(const Url&) = delete;
  Url& operator=(const Url&) = delete;
  ~Url() { curl_url_cleanup(handle); }
  std::optional<std::string> Get(CURLUPart part, unsigned flags = 0) const {
    // libcurl allocates this text and wants it back through curl_free, hence the copy into a
    // string.
    char* text = nullptr;
    if (!handle || curl_url_get(handle, part, &text, flags) != CURLUE_OK || !text) {
      return std::nullopt;
    }
    std::string out(text);
    curl_free(text);
    return out;
  }
};

}  // namespace

std::optional<std::string> AddressBelow(const std::string& folder, std::string_view name) {
  const std::string scheme = SchemeOf(folder);
  if (scheme != "http" && scheme != "https" && scheme != "file") return std::nullopt;
  Url url;
  if (!url.handle || curl_url_set(url.handle, CURLUPART_URL, folder.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  std::string path = url.Get(CURLUPART_PATH).value_or("/");
  // Without the slash the name would run into the folder's last part. With it, "/docs" and "a
  // b.html" give "/docs/a%20b.html".
  if (!path.ends_with('/')) path += '/';
  path += EscapePath(name);
  if (curl_url_set(url.handle, CURLUPART_PATH, path.c_str(), 0) != CURLUE_OK) return std::nullopt;
  // A null value removes the part: a fragment of the folder's address would make no sense for the
  // file. A query is left in place.
  curl_url_set(url.handle, CURLUPART_FRAGMENT, nullptr, 0);
  return url.Get(CURLUPART_URL);
}

std::string FileAddress(std::string_view path) {
  Url url;
  const std::string escaped = EscapePath(path);
  if (url.handle && curl_url_set(url.handle, CURLUPART_SCHEME, "file", 0) == CURLUE_OK &&
      curl_url_set(url.handle, CURLUPART_PATH, escaped.c_str(), 0) == CURLUE_OK) {
    if (auto address = url.Get(CURLUPART_URL)) return *address;
  }
  // Used when libcurl gives no handle or rejects the path, so the caller gets an address in any
  // case.
  return "file://" + escaped;
}

std::optional<std::string> LocalPathOf(const std::string& address) {
  if (SchemeOf(address) != "file") return std::nullopt;
  Url url;
  // libcurl refuses a file:// address with any host but "localhost".
  if (!url.handle || curl_url_set(url.handle, CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  // Decoded here: libcurl refuses to decode a path that holds control characters.
  const auto raw = url.Get(CURLUPART_PATH);
  if (!raw) return std::nullopt;
  std::string path = PercentDecode(*raw);
  // An encoded "%00" passes the parser and shows up after decoding; it would cut the path short in
  // system calls.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

// ---- fetch ---------------------------------------------------------------------------------

namespace {

// One download in progress. libcurl keeps plain pointers to this object and to errorText, so it
// must stay at its address until the easy handle is cleaned up; Fetcher therefore holds it by
// unique_ptr, and its list can grow without moving it.
struct Transfer {
  CURL* easy = nullptr;
  Pending<FetchResult> pending;
  std::string body;
  std::size_t maxBytes = 0;
  bool tooLarge = false;
  bool http = false;
  char errorText[CURL_ERROR_SIZE] = {};
};

std::size_t Receive(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  // Counts what really arrives, which also covers a response that does not announce its length.
  // With a limit of 100 and 80 bytes held, a chunk of 30 is refused whole.
  if (transfer->body.size() + n > transfer->maxBytes) {
    transfer->tooLarge = true;
    return 0;  // anything but n stops the transfer
  }
  transfer->body.append(data, n);
  return n;
}

// The runtime's transfers on one multi handle, made at the first fetch: a run that never
// fetches never sets libcurl up.
struct Fetcher {
  CURLM* multi = nullptr;
  std::vector<std::unique_ptr<Transfer>> transfers;
  // Starts below frame 0, so that the first frame is not mistaken for one already polled.
  int polledFrame = -1;

  Fetcher() = default;
  Fetcher(const Fetcher&) = delete;
  Fetcher& operator=(const Fetcher&) = delete;
  ~Fetcher() {
    if (!multi) return;
    // Each easy handle leaves the multi handle before it is cleaned up, and the multi handle goes
    // last, the order libcurl asks for.
    for (auto& t : transfers) {
      curl_multi_remove_handle(multi, t->easy);
      curl_easy_cleanup(t->easy);
    }
    curl_multi_cleanup(multi);
  }

  // libcurl set up and the multi handle made, once.
  CURLM* Multi() {
    if (!multi) {
      // The flag is static because libcurl's global setup belongs to the process, while each
      // runtime may have a Fetcher of its own.
      static std::once_flag once;
      std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
      multi = curl_multi_init();
    }
    return multi;
  }

  void Poll() {
    // Also covers a Fetcher that has not fetched yet, whose multi handle is still null.
    if (transfers.empty()) return;
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      auto it = std::find_if(transfers.begin(), transfers.end(),
                             [&](auto& t) { return t->easy == message->easy_handle; });
      if (it == transfers.end()) continue;
      // Must come before the removal: Finish still reads the status from the easy handle, and the
      // message is no longer valid once its handle is removed.
      Finish(**it, message->data.result);
      curl_multi_remove_handle(multi, (*it)->easy);
      curl_easy_cleanup((*it)->easy);
      transfers.erase(it);
    }
  }

  void FinishAll() {
    Poll();
    while (!transfers.empty()) {
      // Sleeps until there is network activity or 100 ms have passed, so that the wait does not
      // spin.
      curl_multi_poll(multi, nullptr, 0, 100, nullptr);
      Poll();
    }
  }

  // Turns the end of a transfer into its result. The size is checked first because a stop by
  // Receive reaches here as a write error and would otherwise be reported as a transport error. A
  // 404 is a completed transfer to libcurl, so the status is tested separately; its body is still
  // handed over.
  static void Finish(Transfer& t, CURLcode code) {
    FetchResult result;
    if (t.http) curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &result.status);
    result.body = std::move(t.body);
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
      result.error = "the response is larger than " + std::to_string(t.maxBytes) + " bytes";
    } else if (code != CURLE_OK) {
      result.error = std::string("transport error: ") +
                     (t.errorText[0] ? t.errorText : curl_easy_strerror(code));
    } else if (result.status >= 400) {
      result.error = "HTTP status " + std::to_string(result.status);
    } else {
      result.ok = true;
    }
    t.pending.Complete(std::move(result));
  }
};

void PollOncePerFrame(Runtime& runtime) {
  Fetcher& fetcher = runtime.Shared<Fetcher>();
  const int frame = runtime.GetTime().frameCount;
  // However many routines wait, the first one to ask in a frame polls for all of them.
  if (fetcher.polledFrame == frame) return;
  fetcher.polledFrame = frame;
  fetcher.Poll();
}

}  // namespace

void FetchRequest::await_suspend(Routine::Handle handle) const {
  Runtime* runtime = runtime_;
  Pending<FetchResult> pending = *this;
  // The check holds copies of its own, so it does not depend on this FetchRequest staying alive.
  // Done is asked again after the poll, so a download that ends in it lets the routine go on in
  // the same frame.
  handle.promise().ready = [runtime, pending] {
    if (!pending.Done()) PollOncePerFrame(*runtime);
    return pending.Done();
  };
}

// Returns at once; the transfer moves when the Fetcher is polled.
FetchRequest Fetch(Runtime& runtime, const std::string& url, const FetchOptions& options) {
  Pending<FetchResult> pending;
  const std::string scheme = SchemeOf(url);
  if (scheme != "http" && scheme != "https" && scheme != "file") {
    FetchResult refused;
    refused.error = "unsupported address \"" + url + "\": only http, https and file are fetched";
    // Completed before the return, so a refused address reaches the caller in the same way as a
    // failed download.
    pending.Complete(std::move(refused));
    return {runtime, pending};
  }
  Fetcher& fetcher = runtime.Shared<Fetcher>();
  CURLM* multi = fetcher.Multi();
  auto transfer = std::make_unique<Transfer>();
  transfer->pending = pending;
  transfer->maxBytes = options.maxBytes;
  transfer->http = scheme != "file";
  CURL* easy = curl_easy_init();
  transfer->easy = easy;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  // curl_easy_setopt takes its value as a variadic argument without converting it, so numbers must
  // already have the type that the option reads: long here, curl_off_t for the size limit.
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
  // Leaves out "file", so a web server cannot redirect a download to a file on this machine.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, options.maxRedirects);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
  // Lets libcurl give up early when the announced length is too large; Receive enforces the same
  // limit on the bytes that come in.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Receive);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
  curl_multi_add_handle(multi, easy);
  fetcher.transfers.push_back(std::move(transfer));
  return {runtime, pending};
}

// Skips the once-per-frame check, so it polls even when a routine has already done so in this
// frame.
void PollFetches(Runtime& runtime) { runtime.Shared<Fetcher>().Poll(); }

// Blocks the calling thread until no transfer is left, and returns at once when there is none.
void FinishFetches(Runtime& runtime) { runtime.Shared<Fetcher>().FinishAll(); }

}  // namespace engine
