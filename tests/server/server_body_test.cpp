// Request bodies: media types, strict decoding into the route records with
// their refusal texts, and the reply envelope's JSON.
#include <gtest/gtest.h>

#include <string>

#include "server/body.h"
#include "server/envelope.h"

namespace orv::server {
namespace {

// Refusals in these tests come in two kinds: text that cannot be read as JSON answers 400 and
// opens with this prefix, while readable JSON of the wrong shape answers 422 and opens with kData.
const std::string kSyntax = "Failed to parse the request body as JSON: ";
const std::string kData = "Failed to deserialize the JSON body into the target type: ";

TEST(ServerBody, JsonMediaTypes) {
  // Letter case does not matter, parameters may follow whether quoted or not, and a subtype ending
  // in "+json" counts as JSON too.
  for (std::string_view ok : {"application/json", "Application/JSON", "application/json; charset=utf-8",
                              "application/json;charset=\"utf-8\"", "application/vnd.api+json", "APPLICATION/LD+JSON"})
    EXPECT_TRUE(is_json_content_type(ok)) << ok;
  // A near miss is refused whole: a parameter without "=", a stray non-ASCII byte or a space
  // before the slash spoils even "application/json", and "text/json" is not taken as a synonym.
  for (std::string_view bad :
       {"", "text/plain", "application/x-www-form-urlencoded", "multipart/form-data", "application/jsonx", "text/json",
        "application/", "json", "application/json; charset", "application/json\xc3\xa9", "application /json"})
    EXPECT_FALSE(is_json_content_type(bad)) << bad;
}

// Gives "" for an accepted request and then leaves `status` untouched, so a caller has to set it
// beforehand to notice an acceptance.
std::string rejection(const std::variant<LoginRequest, BodyRejection>& r, int* status = nullptr) {
  if (auto* rej = std::get_if<BodyRejection>(&r)) {
    if (status) *status = rej->status;
    return rej->text;
  }
  return "";
}

// The whole text is compared, position included, so a change in how the decoder counts columns
// fails here as well as a change of wording.
TEST(ServerBody, LoginRefusals) {
  struct Case {
    std::string body;
    int status;
    std::string text;
  };
  // Columns count from 1 and name the byte where reading stopped: in {"username":"abcde"} the
  // closing brace is byte 20, and only there is `password` known to be missing. A newline starts
  // the next line at column 0. An array with too many elements is the odd one: valid JSON, yet
  // refused with 400 at its third element, whereas one that is too short gets 422. Keys match by
  // exact case, so "Username" is merely an unknown key.
  const Case cases[] = {
      {"", 400, kSyntax + "EOF while parsing a value at line 1 column 0"},
      {"   ", 400, kSyntax + "EOF while parsing a value at line 1 column 3"},
      {R"({"username":"abcde"})", 422, kData + "missing field `password` at line 1 column 20"},
      {R"({"username":5})", 422, kData + "username: invalid type: integer `5`, expected a string at line 1 column 13"},
      {R"({})", 422, kData + "missing field `username` at line 1 column 2"},
      {R"({"Username":"u","password":"p"})", 422, kData + "missing field `username` at line 1 column 31"},
      {R"(["u"])", 422, kData + "invalid length 1, expected struct LoginRequest with 2 elements at line 1 column 5"},
      {R"(["u","p","x"])", 400, kSyntax + "trailing characters at line 1 column 10"},
      {R"("text")", 422, kData + "invalid type: string \"text\", expected struct LoginRequest at line 1 column 6"},
      {"5", 422, kData + "invalid type: integer `5`, expected struct LoginRequest at line 1 column 1"},
      {"null", 422, kData + "invalid type: null, expected struct LoginRequest at line 1 column 4"},
      {R"({"username":"u","username":"v","password":"p"})", 422,
       kData + "duplicate field `username` at line 1 column 26"},
      {R"({"username":["u"],"password":"p"})", 422,
       kData + "username: invalid type: sequence, expected a string at line 1 column 12"},
      {R"({"username":"u","password":2.5})", 422,
       kData + "password: invalid type: floating point `2.5`, expected a string at line 1 column 30"},
      {R"({"username":"u",})", 400, kSyntax + "trailing comma at line 1 column 17"},
      {R"({"username" "u"})", 400, kSyntax + "username: expected `:` at line 1 column 13"},
      {R"({username:"u"})", 400, kSyntax + "key must be a string at line 1 column 2"},
      {R"({"username":"u")", 400, kSyntax + "EOF while parsing an object at line 1 column 15"},
      {"{\"username\":\"u\n\"}", 400,
       kSyntax + "username: control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"{\"username\":\"\xff\",\"password\":\"p\"}", 400,
       kSyntax + "username: invalid unicode code point at line 1 column 15"},
      {"{\"username\":\"u\",\n \"password\": \"p\", \"x\": tru}", 400,
       kSyntax + "x: expected ident at line 2 column 27"},
  };
  for (const auto& c : cases) {
    // Zero is no status a refusal carries, so a body accepted by mistake fails both checks below.
    int status = 0;
    EXPECT_EQ(rejection(decode_login_request(c.body), &status), c.text) << c.body;
    EXPECT_EQ(status, c.status) << c.body;
  }
}

TEST(ServerBody, LoginForms) {
  struct Case {
    std::string body;
    std::string username, password;
  };
  const Case cases[] = {
      {R"({"password":"p","username":"u","extra":[1,{"a":null}]})", "u", "p"},
      {R"(["u","p"])", "u", "p"},
      {R"({"username":"","password":""})", "", ""},
      {" \n{\"username\":\"a\\u0628\\\"\",\"password\":\"\\ud83d\\ude00\"} trailing junk", "a\u0628\"", "\U0001F600"},
      {R"({"x":1,"x":2,"username":"u","password":"p"})", "u", "p"},  // unknown keys may repeat
  };
  for (const auto& c : cases) {
    auto r = decode_login_request(c.body);
    // Stops before std::get, which would throw on a refusal and hide its text.
    ASSERT_TRUE(std::holds_alternative<LoginRequest>(r)) << c.body << " -> " << rejection(r);
    EXPECT_EQ(std::get<LoginRequest>(r).username, c.username);
    EXPECT_EQ(std::get<LoginRequest>(r).password, c.password);
  }
}

TEST(ServerBody, InvokeRequests) {
  // Folds both outcomes into one JSON value, a refusal becoming a string that starts with
  // "refused: ", so that each check below is a single comparison.
  auto payload_of = [](const std::string& body) -> json {
    auto r = decode_invoke_request(body);
    if (auto* rej = std::get_if<BodyRejection>(&r)) return json("refused: " + rej->text);
    return std::get<InvokeRequest>(r).payload;
  };
  // The payload may be left out in the object and the array form alike, and then reads as null.
  EXPECT_EQ(payload_of(R"({"command":"get_products"})"), json(nullptr));
  EXPECT_EQ(payload_of(R"(["get_products"])"), json(nullptr));
  EXPECT_EQ(payload_of(R"(["x",{"id":7}])"), json({{"id", 7}}));
  EXPECT_EQ(payload_of(R"({"payload":[1,-2,2.5,"t",true,null],"command":"x"})"),
            json::parse(R"([1,-2,2.5,"t",true,null])"));

  // The id is 2^63, one above the largest signed 64-bit integer. It still fits an unsigned one, so
  // it need not turn into a double and lose digits.
  auto big = payload_of(R"({"command":"x","payload":{"id":9223372036854775808}})");
  EXPECT_TRUE(big["id"].is_number());
  EXPECT_FALSE(big["id"].is_number_float());  // still an integer for the parameter reader to refuse

  auto r = decode_invoke_request(R"({"command":"a","command":"b"})");
  ASSERT_TRUE(std::holds_alternative<BodyRejection>(r));
  EXPECT_EQ(std::get<BodyRejection>(r).status, 422);
  EXPECT_EQ(std::get<BodyRejection>(r).text, kData + "duplicate field `command` at line 1 column 24");

  EXPECT_EQ(payload_of("{\"command\":\"x\",\n \"payload\": {\"a\": 1,}}"),
            json("refused: " + kSyntax + "payload: trailing comma at line 2 column 21"));
  // The path in the message leads to the innermost value being read, with array indexes from 0:
  // the object holding "b" is the second element of "a", hence a[1].
  EXPECT_EQ(payload_of(R"({"command":"x","payload":{"a":[1,{"b":}]}})"),
            json("refused: " + kSyntax + "payload.a[1].b: expected value at line 1 column 39"));
  EXPECT_EQ(payload_of(R"({"payload":1})"), json("refused: " + kData + "missing field `command` at line 1 column 13"));
}

TEST(ServerBody, NestingStopsAtTheHundredTwentyEighthLevel) {
  // The enclosing object is a level of its own, so 126 brackets make 127 levels and pass, while
  // 127 brackets reach level 128 and are refused.
  auto body = [](int levels_inside) {
    return "{\"command\":\"x\",\"payload\":" + std::string(levels_inside, '[') + std::string(levels_inside, ']') + "}";
  };
  EXPECT_TRUE(std::holds_alternative<InvokeRequest>(decode_invoke_request(body(126))));
  auto r = decode_invoke_request(body(127));
  ASSERT_TRUE(std::holds_alternative<BodyRejection>(r));
  EXPECT_EQ(std::get<BodyRejection>(r).status, 400);
  EXPECT_NE(std::get<BodyRejection>(r).text.find("recursion limit exceeded"), std::string::npos);
}

TEST(ServerBody, NumbersAndEscapes) {
  struct Case {
    std::string payload;
    std::string refusal;  // empty: accepted
  };
  // A number too large for a double is refused, but one too small, such as 1e-400, is accepted.
  // The unclosed string also swallows the brace appended after it, which is why it ends in EOF.
  const Case cases[] = {
      {"-0.5e-3", ""},
      {"1e400", "number out of range"},
      {"1e-400", ""},
      {"01", "invalid number"},
      {"-", "invalid number"},
      {"1.", "invalid number"},
      {"1.x", "invalid number"},
      {"\"\\x\"", "invalid escape"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape"},
      {"\"\\ud800x\"", "unexpected end of hex escape"},
      {"\"abc", "EOF while parsing a string"},
      {"nul", "expected ident"},
      {"[1 2]", "expected `,` or `]`"},
  };
  for (const auto& c : cases) {
    // The payload is spliced in as raw text, since a JSON writer could not produce these malformed
    // values.
    auto r = decode_invoke_request("{\"command\":\"x\",\"payload\":" + c.payload + "}");
    if (c.refusal.empty()) {
      EXPECT_TRUE(std::holds_alternative<InvokeRequest>(r)) << c.payload;
    } else {
      ASSERT_TRUE(std::holds_alternative<BodyRejection>(r)) << c.payload;
      const auto& rej = std::get<BodyRejection>(r);
      EXPECT_EQ(rej.status, 400) << c.payload;
      // Searching backwards from position 0 makes this a prefix test. It stops at "payload"
      // without a colon, leaving room for a longer path when the fault lies inside the value.
      EXPECT_EQ(rej.text.rfind(kSyntax + "payload", 0), 0u) << rej.text;
      EXPECT_NE(rej.text.find(": " + c.refusal + " at line 1 column "), std::string::npos) << rej.text;
    }
  }
}

// A header is found by its name in any letter case, as the library's own
// lookup finds it: the first one sent when several share the name, and never
// a header whose name only begins or ends like it.
TEST(ServerBody, HeadersByName) {
  struct Case {
    const char* what;
    httplib::Headers headers;
    std::string_view name;
    const char* found;  // none: nullptr
  };
  const Case cases[] = {
      {"as spelt", {{"Content-Type", "application/json"}}, "Content-Type", "application/json"},
      {"in other letter case", {{"content-type", "a"}}, "CONTENT-TYPE", "a"},
      {"the first of two", {{"Origin", "first"}, {"ORIGIN", "second"}}, "origin", "first"},
      {"among others", {{"Host", "x"}, {"Origin", "o"}, {"REMOTE_ADDR", "127.0.0.1"}}, "Origin", "o"},
      {"an empty value", {{"Transfer-Encoding", ""}}, "transfer-encoding", ""},
      {"absent", {{"Host", "x"}}, "Origin", nullptr},
      {"a longer name", {{"Content-Length-Extra", "1"}}, "Content-Length", nullptr},
      {"a shorter name", {{"Content", "1"}}, "Content-Length", nullptr},
      {"no headers", {}, "Origin", nullptr},
  };
  for (const auto& c : cases) {
    const std::string* v = find_header(c.headers, c.name);
    // Absence is settled first, because the checks after it dereference both pointers. A header
    // sent with an empty value is still found and must give a pointer to "", not null.
    if (!c.found) {
      EXPECT_EQ(v, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(v, nullptr) << c.what;
    EXPECT_EQ(*v, c.found) << c.what;
    // The library's own lookup agrees.
    EXPECT_EQ(*v, httplib::Request{.headers = c.headers}.get_header_value(std::string(c.name))) << c.what;
  }
}

TEST(ServerEnvelope, MembersAndEscaping) {
  EXPECT_EQ(write_envelope(ApiResponse::ok(nullptr)), R"({"success":true,"data":null})");
  EXPECT_EQ(write_envelope(ApiResponse::fail("بد")), R"({"success":false,"error":"بد"})");
  // The keys are given out of order on purpose: the envelope must sort them at each level, "a"
  // before "b" and "user" before "z". Quotes, backslashes and control characters are escaped,
  // while the slash and the Persian letter go out as they are.
  json data = {{"b", 1}, {"a", "\"\\\n\x01/ب"}, {"session", {{"z", 1}, {"user", nullptr}}}};
  EXPECT_EQ(write_envelope(ApiResponse::ok(data)),
            "{\"success\":true,\"data\":{\"a\":\"\\\"\\\\\\n\\u0001/ب\",\"b\":1,\"session\":{\"user\":null,\"z\":1}}}");
  // A reply that is taken apart (its data's text reused) and one that is kept
  // give the same envelope.
  const ApiResponse kept[] = {ApiResponse::ok(data), ApiResponse::ok_text("[1,2]"), ApiResponse::fail("بد"),
                              ApiResponse{false, std::string("null"), std::string("e")}};
  for (const auto& r : kept) {
    // Moves from a copy, since the two calls below may run in either order and `r` must still be
    // whole for the second argument.
    ApiResponse taken = r;
    EXPECT_EQ(write_envelope(std::move(taken)), write_envelope(r));
  }
}

}  // namespace
}  // namespace orv::server
