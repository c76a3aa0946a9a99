// The application origin: the asset table served under wenu://localhost/, and the
// navigation guard that keeps every view on it.
#include "shell/app_impl.h"

#include <brotli/decode.h>

#include <cstring>

namespace wenu_shell {

namespace {

// Output cap of 64 MiB for a decompressed asset; decompression stops with an error once it is
// exceeded.
constexpr std::size_t kMaxAssetSize = 64u << 20;

struct AssetServer {
  const AssetTable* assets;
  std::string policy;
};

// The decompressed bytes, or nothing when the stored bytes are not a whole brotli stream.
bool decompress(std::span<const unsigned char> in, std::string& out) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state)
    return false;
  size_t available_in = in.size();
  const uint8_t* next_in = in.data();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  uint8_t buffer[16384];
  // Decodes in 16 KiB rounds while the decoder wants more output room. A truncated stream ends
  // with NEEDS_MORE_INPUT and so fails, as do bytes left after the stream's end, which the
  // available_in check below catches.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    size_t available_out = sizeof buffer;
    uint8_t* next_out = buffer;
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
    if (out.size() > kMaxAssetSize)
      result = BROTLI_DECODER_RESULT_ERROR;
  }
  BrotliDecoderDestroyInstance(state);
  return result == BROTLI_DECODER_RESULT_SUCCESS && available_in == 0;
}

void finish(WebKitURISchemeRequest* request, int status, const char* reason,
            std::string_view content_type, std::string body, const std::string* policy) {
  // g_bytes_new copies body, so the response does not depend on this function's string.
  auto bytes = GObjectPtr<GBytes>::adopt(g_bytes_new(body.data(), body.size()));
  auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body.size())));
  webkit_uri_scheme_response_set_status(response.get(), status, reason);
  webkit_uri_scheme_response_set_content_type(response.get(), std::string(content_type).c_str());
  auto headers = GObjectPtr<SoupMessageHeaders>::adopt(
      soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE));
  // The content type is given both through the response setter and as a header; no-store keeps
  // assets out of the cache between loads.
  soup_message_headers_append(headers.get(), "Content-Type", std::string(content_type).c_str());
  soup_message_headers_append(headers.get(), "Cache-Control", "no-store");
  if (policy)
    soup_message_headers_append(headers.get(), "Content-Security-Policy", policy->c_str());
  // The response takes the headers over.
  webkit_uri_scheme_response_set_http_headers(response.get(), headers.release());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void serve_cb(WebKitURISchemeRequest* request, gpointer data) {
  const auto* server = static_cast<const AssetServer*>(data);
  const Asset* asset = nullptr;
  // Only URIs starting with the exact origin plus slash look up an asset; anything else, a null
  // path included, gets 404.
  if (on_app_origin(webkit_uri_scheme_request_get_uri(request))) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    if (path)
      asset = server->assets->find(path);
  }
  if (!asset) {
    finish(request, 404, "Not Found", "text/plain", "not found", nullptr);
    return;
  }
  std::string body;
  if (!decompress(asset->brotli, body)) {
    finish(request, 500, "Internal Server Error", "text/plain", "damaged asset", nullptr);
    return;
  }
  // Only HTML documents carry the Content-Security-Policy header; other content types go without
  // it.
  bool document = asset->content_type == "text/html";
  finish(request, 200, "OK", asset->content_type, std::move(body),
         document ? &server->policy : nullptr);
}

void free_server_cb(gpointer data) {
  delete static_cast<AssetServer*>(data);
}

// Returning TRUE marks each decision as handled, so no other handling of it runs. Navigations and
// responses are allowed only for app-origin URIs; new-window requests and every other decision
// type are ignored.
gboolean decide_policy_cb(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(navigation);
      WebKitURIRequest* request = webkit_navigation_action_get_request(action);
      if (on_app_origin(webkit_uri_request_get_uri(request))) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
      if (on_app_origin(webkit_uri_request_get_uri(request))) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    default:
      webkit_policy_decision_ignore(decision);
      return TRUE;
  }
}

// Returning null from "create" means no new web view is made when a page asks to open one.
GtkWidget* create_cb(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;
}

}  // namespace

bool on_app_origin(const char* uri) {
  if (!uri)
    return false;
  // The origin followed by the path's slash: no port, no user part, no other host.
  std::string prefix = std::string(kOrigin) + "/";
  return std::strncmp(uri, prefix.c_str(), prefix.size()) == 0;
}

std::string document_policy(std::string_view base, std::string_view script_sha256) {
  std::string policy(base);
  // Trailing spaces and semicolons are trimmed so that directives can be joined with "; " without
  // leaving an empty one.
  while (!policy.empty() && (policy.back() == ' ' || policy.back() == ';'))
    policy.pop_back();
  if (script_sha256.empty())
    return policy;
  std::string source = "'sha256-" + std::string(script_sha256) + "'";
  // Add to a script-src directive that is there, else make one.
  std::size_t start = 0;
  while (start < policy.size()) {
    std::size_t end = policy.find(';', start);
    if (end == std::string::npos)
      end = policy.size();
    std::size_t name = policy.find_first_not_of(' ', start);
    // Matches a directive whose name, after leading spaces, is script-src followed by a space, and
    // appends the hash source at that directive's end. E.g. "default-src 'self'; script-src
    // 'self';" with hash abc becomes "default-src 'self'; script-src 'self' 'sha256-abc'".
    if (name != std::string::npos && name < end && policy.compare(name, 11, "script-src ") == 0) {
      policy.insert(end, " " + source);
      return policy;
    }
    start = end + 1;
  }
  // With no script-src directive, one is added with 'self' and the hash, after "; " unless the
  // policy is empty.
  if (!policy.empty())
    policy += "; ";
  policy += "script-src 'self' " + source;
  return policy;
}

void register_asset_scheme(WebKitWebContext* web_context, const AssetTable& assets,
                           std::string policy) {
  std::string scheme(kScheme);
  // The AssetServer owns its copy of the policy but only points at the asset table, which must
  // outlive the web context; free_server_cb deletes it when WebKit drops the scheme's data.
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), serve_cb,
                                         new AssetServer{&assets, std::move(policy)},
                                         free_server_cb);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

void guard_navigation(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy_cb), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(create_cb), nullptr);
}

}  // namespace wenu_shell
