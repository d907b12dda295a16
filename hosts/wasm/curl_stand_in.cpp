// The libcurl calls the runtime makes, for a module that has no libcurl: each fails as libcurl's
// own calls fail when it cannot start (an error code or a null handle), so a fetch ends in an
// error that names the reason and an address the runtime cannot parse is refused.

#define CURL_DISABLE_TYPECHECK  // the checking macros would rename these definitions
#include <curl/curl.h>

namespace {
constexpr const char* kNoLibcurl = "this build has no libcurl (no fetch in the phone build yet)";
}

extern "C" {

CURLcode curl_global_init(long) { return CURLE_FAILED_INIT; }
CURL* curl_easy_init() { return nullptr; }
CURLcode curl_easy_setopt(CURL*, CURLoption, ...) { return CURLE_FAILED_INIT; }
CURLcode curl_easy_getinfo(CURL*, CURLINFO, ...) { return CURLE_FAILED_INIT; }
const char* curl_easy_strerror(CURLcode) { return kNoLibcurl; }
void curl_easy_cleanup(CURL*) {}
void curl_free(void*) {}
CURLM* curl_multi_init() { return nullptr; }
CURLMcode curl_multi_add_handle(CURLM*, CURL*) { return CURLM_INTERNAL_ERROR; }
CURLMcode curl_multi_remove_handle(CURLM*, CURL*) { return CURLM_INTERNAL_ERROR; }
CURLMcode curl_multi_perform(CURLM*, int* running) {
  if (running) *running = 0;
  return CURLM_INTERNAL_ERROR;
}
CURLMsg* curl_multi_info_read(CURLM*, int* left) {
  if (left) *left = 0;
  return nullptr;
}
CURLMcode curl_multi_poll(CURLM*, curl_waitfd[], unsigned int, int, int* ready) {
  if (ready) *ready = 0;
  return CURLM_INTERNAL_ERROR;
}
CURLMcode curl_multi_cleanup(CURLM*) { return CURLM_OK; }
CURLU* curl_url() { return nullptr; }
void curl_url_cleanup(CURLU*) {}
CURLUcode curl_url_set(CURLU*, CURLUPart, const char*, unsigned int) {
  return CURLUE_OUT_OF_MEMORY;
}
CURLUcode curl_url_get(CURLU*, CURLUPart, char**, unsigned int) { return CURLUE_OUT_OF_MEMORY; }
}
