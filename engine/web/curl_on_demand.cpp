// libcurl, loaded the first time the program fetches something instead of when it starts:
// libcurl and the libraries it brings (TLS, SSH, LDAP, Kerberos, IDN, ...) take some 4 ms to
// load and set up, at every start, and most runs never fetch at all. Each function the program
// calls is defined here under its own name; on first use it finds its namesake in the library
// and from then on hands its arguments on. Should the library be missing, the calls fail as
// libcurl's own calls fail (an error code or a null handle), so a fetch ends in an error.

#define CURL_DISABLE_TYPECHECK  // the checking macros would rename these definitions
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>

namespace {

constexpr const char* kLibrary = "libcurl.so.4";

void* Library() {
  static void* const handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  return handle;
}

// The library's own function `name`, of type F, or nullptr.
template <class F>
F* Real(const char* name) {
  void* library = Library();
  return library ? reinterpret_cast<F*>(dlsym(library, name)) : nullptr;
}

// The value of a variadic option argument, read as the kind that `option` takes (longs below
// 10000, object and function pointers below 30000, curl_off_t below 40000, blobs above), and
// passed on as that same kind.
template <class F, class H, class O>
auto PassOption(F* real, H handle, O option, va_list args) {
  const long kind = static_cast<long>(option);
  if (kind < CURLOPTTYPE_OBJECTPOINT) return real(handle, option, va_arg(args, long));
  if (kind < CURLOPTTYPE_OFF_T) return real(handle, option, va_arg(args, void*));
  if (kind < CURLOPTTYPE_BLOB) return real(handle, option, va_arg(args, curl_off_t));
  return real(handle, option, va_arg(args, void*));
}

// libcurl's variadic calls name an option enum as their last fixed parameter, which C++
// promotes; reading the arguments after it is only sound while the enum is an int in disguise.
static_assert(sizeof(CURLoption) == sizeof(int) && sizeof(CURLMoption) == sizeof(int) &&
              sizeof(CURLINFO) == sizeof(int));

}  // namespace

// Defines `name` to hand its arguments on to the library's own, or to give `failed` when the
// library cannot be loaded.
#define ENTRENA_CURL_FORWARD(result, name, failed, params, args) \
  result name params {                                           \
    static auto* const real = Real<result params>(#name);        \
    if (!real) return failed;                                    \
    return real args;                                            \
  }

ENTRENA_CURL_FORWARD(CURLcode, curl_global_init, CURLE_FAILED_INIT, (long flags), (flags))
ENTRENA_CURL_FORWARD(void, curl_global_cleanup, , (void), ())
ENTRENA_CURL_FORWARD(char*, curl_version, nullptr, (void), ())
ENTRENA_CURL_FORWARD(CURL*, curl_easy_init, nullptr, (void), ())
ENTRENA_CURL_FORWARD(CURLcode, curl_easy_perform, CURLE_FAILED_INIT, (CURL * curl), (curl))
ENTRENA_CURL_FORWARD(void, curl_easy_cleanup, , (CURL * curl), (curl))
ENTRENA_CURL_FORWARD(void, curl_easy_reset, , (CURL * curl), (curl))
ENTRENA_CURL_FORWARD(const char*, curl_easy_strerror, "libcurl could not be loaded",
                     (CURLcode code), (code))
ENTRENA_CURL_FORWARD(char*, curl_easy_escape, nullptr,
                     (CURL * handle, const char* string, int length), (handle, string, length))
ENTRENA_CURL_FORWARD(char*, curl_easy_unescape, nullptr,
                     (CURL * handle, const char* string, int length, int* outlength),
                     (handle, string, length, outlength))
ENTRENA_CURL_FORWARD(void, curl_free, , (void* p), (p))
ENTRENA_CURL_FORWARD(curl_slist*, curl_slist_append, nullptr, (curl_slist * list, const char* data),
                     (list, data))
ENTRENA_CURL_FORWARD(void, curl_slist_free_all, , (curl_slist * list), (list))
ENTRENA_CURL_FORWARD(CURLM*, curl_multi_init, nullptr, (void), ())
ENTRENA_CURL_FORWARD(CURLMcode, curl_multi_cleanup, CURLM_INTERNAL_ERROR, (CURLM * multi), (multi))
ENTRENA_CURL_FORWARD(CURLMcode, curl_multi_add_handle, CURLM_INTERNAL_ERROR,
                     (CURLM * multi, CURL* easy), (multi, easy))
ENTRENA_CURL_FORWARD(CURLMcode, curl_multi_remove_handle, CURLM_INTERNAL_ERROR,
                     (CURLM * multi, CURL* easy), (multi, easy))
ENTRENA_CURL_FORWARD(CURLMcode, curl_multi_perform, CURLM_INTERNAL_ERROR,
                     (CURLM * multi, int* running), (multi, running))
ENTRENA_CURL_FORWARD(CURLMsg*, curl_multi_info_read, nullptr, (CURLM * multi, int* left),
                     (multi, left))
ENTRENA_CURL_FORWARD(CURLMcode, curl_multi_poll, CURLM_INTERNAL_ERROR,
                     (CURLM * multi, curl_waitfd extra[], unsigned int count, int timeoutMs,
                      int* ready),
                     (multi, extra, count, timeoutMs, ready))
ENTRENA_CURL_FORWARD(CURLMcode, curl_multi_wait, CURLM_INTERNAL_ERROR,
                     (CURLM * multi, curl_waitfd extra[], unsigned int count, int timeoutMs,
                      int* ready),
                     (multi, extra, count, timeoutMs, ready))
ENTRENA_CURL_FORWARD(const char*, curl_multi_strerror, "libcurl could not be loaded",
                     (CURLMcode code), (code))
ENTRENA_CURL_FORWARD(CURLU*, curl_url, nullptr, (void), ())
ENTRENA_CURL_FORWARD(void, curl_url_cleanup, , (CURLU * handle), (handle))
ENTRENA_CURL_FORWARD(CURLU*, curl_url_dup, nullptr, (CURLU * in), (in))
ENTRENA_CURL_FORWARD(CURLUcode, curl_url_set, CURLUE_OUT_OF_MEMORY,
                     (CURLU * handle, CURLUPart what, const char* part, unsigned int flags),
                     (handle, what, part, flags))
ENTRENA_CURL_FORWARD(CURLUcode, curl_url_get, CURLUE_OUT_OF_MEMORY,
                     (CURLU * handle, CURLUPart what, char** part, unsigned int flags),
                     (handle, what, part, flags))
ENTRENA_CURL_FORWARD(const char*, curl_url_strerror, "libcurl could not be loaded",
                     (CURLUcode code), (code))

// libcurl declares these with an enum before the "...", so they are written the same way; clang
// warns that such a parameter is promoted, which the platform ABI makes harmless (libcurl's own
// definitions do the same).
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif

CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  static auto* const real = Real<CURLcode(CURL*, CURLoption, ...)>("curl_easy_setopt");
  if (!real) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, option);
  const CURLcode code = PassOption(real, curl, option, args);
  va_end(args);
  return code;
}

CURLMcode curl_multi_setopt(CURLM* multi, CURLMoption option, ...) {
  static auto* const real = Real<CURLMcode(CURLM*, CURLMoption, ...)>("curl_multi_setopt");
  if (!real) return CURLM_INTERNAL_ERROR;
  va_list args;
  va_start(args, option);
  const CURLMcode code = PassOption(real, multi, option, args);
  va_end(args);
  return code;
}

// Every query answers through one pointer.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
  static auto* const real = Real<CURLcode(CURL*, CURLINFO, ...)>("curl_easy_getinfo");
  if (!real) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, info);
  const CURLcode code = real(curl, info, va_arg(args, void*));
  va_end(args);
  return code;
}

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
