// Argument reading and replies of the command table, on both the page's path
// and the remote path, with commands registered only for these tests.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "db/db_state.h"
#include "support/harness.h"

namespace orv {
// In the map form `note` and `flag` may be left out, while `name` must be there. In the array form
// only `flag` may be left out, being last and defaulted.
struct ProbeInput {
  std::string name;
  std::int64_t count = 0;
  std::optional<std::string> note;
  bool flag = false;
};
// The reply side of the record probe: one field each for an integer, a nullable text, a
// floating-point number and a list, so that a single reply shows how all four are written.
struct ProbeRow {
  std::int64_t id;
  std::optional<std::string> note;
  double rate;
  std::vector<std::string> tags;
};
}  // namespace orv
// The order of the fields here is the order of the array form: ["x", 3, "n", true] fills name,
// count, note and flag. Moving a field changes what the positional cases below mean.
ORV_RECORD(orv::ProbeInput, "ProbeInput", field("name", &orv::ProbeInput::name),
           field("count", &orv::ProbeInput::count), field("note", &orv::ProbeInput::note),
           defaulted("flag", &orv::ProbeInput::flag));
ORV_RECORD(orv::ProbeRow, "ProbeRow", field("id", &orv::ProbeRow::id), field("note", &orv::ProbeRow::note),
           field("rate", &orv::ProbeRow::rate), field("tags", &orv::ProbeRow::tags));

namespace orv {
namespace {

// The plain probes return their argument unchanged, so the reply text shows exactly what the
// reader made of it. The three integer probes differ only in width, which the range cases rely on.
Result<std::int64_t> probe_i64(App&, std::int64_t v) { return v; }
Result<std::int32_t> probe_i32(App&, std::int32_t v) { return v; }
Result<std::uint16_t> probe_u16(App&, std::uint16_t v) { return v; }
Result<bool> probe_bool(App&, bool v) { return v; }
Result<std::string> probe_text(App&, std::string v) { return v; }
// Joining the two shows that each argument landed in its own parameter: "a" and 1 give "a1".
Result<std::string> probe_two(App&, std::string kind, std::int64_t id) { return kind + std::to_string(id); }
// Gives each state its own word; an absent key and an explicit null both end as "none".
Result<std::string> probe_opt(App&, std::optional<bool> v) { return v ? (*v ? "true" : "false") : "none"; }
// The rate shows how `flag` was read: 9.5 when false or left out, 9.0 when true. The second also
// checks that a whole floating-point number keeps its ".0" in the reply.
Result<ProbeRow> probe_record(App&, ProbeInput in) {
  return ProbeRow{in.count, in.note, in.flag ? 9.0 : 9.5, {in.name}};
}
// A command's own error reaches the page's reply as it stands, without the "invalid args" prefix
// and without JSON quotes.
Result<void> probe_fail(App&) { fail("خطای آزمایشی"); }
// Integer keys have to become strings in JSON. The expected reply has "7" before "12", the map's
// numeric order; sorting the keys as text would swap them.
Result<std::map<std::int64_t, std::int64_t>> probe_map(App&) {
  return std::map<std::int64_t, std::int64_t>{{7, 1}, {12, -2}};
}
Result<std::optional<std::string>> probe_none(App&) { return std::optional<std::string>(); }
// Puts the escaping rules in one text: the line feed, the quote and the control character are
// escaped, while the slash and the Persian letters go out as they are.
Result<std::string> probe_escape(App&) { return std::string("خط\n\"/\x01"); }
Result<std::vector<std::uint8_t>> probe_bytes(App&, std::vector<std::uint8_t> b) { return b; }

// Keys are given here in camelCase as the page sends them; the remote path reads the same argument
// in snake_case, so `contactId` becomes `contact_id`. The arguments of a command stand in the
// order of its function's parameters.
const Registration arg_probes{
    command("probe_i64", Runs::inline_, probe_i64, arg<std::int64_t>("contactId")),
    command("probe_i32", Runs::task, probe_i32, arg<std::int32_t>("days")),
    command("probe_u16", Runs::inline_, probe_u16, arg<std::uint16_t>("port")),
    command("probe_bool", Runs::inline_, probe_bool, arg<bool>("isCompleted")),
    command("probe_text", Runs::task, probe_text, arg<std::string>("kind")),
    command("probe_two", Runs::inline_, probe_two, arg<std::string>("kind"), arg<std::int64_t>("id")),
    command("probe_opt", Runs::inline_, probe_opt, arg<std::optional<bool>>("hardDelete")),
    command("probe_record", Runs::task, probe_record, arg<ProbeInput>("input")),
    command("probe_fail", Runs::task, probe_fail),
    command("probe_map", Runs::inline_, probe_map),
    command("probe_none", Runs::inline_, probe_none),
    command("probe_escape", Runs::inline_, probe_escape),
    command("probe_bytes", Runs::inline_, probe_bytes, arg<std::vector<std::uint8_t>>("bytes")),
};

// `text` is the whole reply: JSON for a success, so a string carries its quotes, and the bare
// message for an error.
struct ArgCase {
  std::string_view command;
  std::string_view args;
  bool ok;
  std::string_view text;
};

// The app has no database or host set. That is enough because no probe touches its App argument; a
// probe that did would need more set up here.
class CommandArgs : public ::testing::Test {
 protected:
  App app;
};

TEST_F(CommandArgs, ReadsEachKindWithItsTexts) {
  // The integer rows sit on both sides of a limit: 2147483647 fits an i32 and 2147483648 is
  // refused, not wrapped. A floating 5.0 is refused for an integer although it is whole, and a 1
  // is no boolean. An array in place of the argument object counts as having no keys, unknown keys
  // are ignored, and with several keys missing the first argument is the one named.
  const ArgCase cases[] = {
      {"probe_i64", R"({"contactId": 5})", true, "5"},
      {"probe_i64", R"({"contactId": -9223372036854775808})", true, "-9223372036854775808"},
      {"probe_i64", R"({})", false,
       "invalid args `contactId` for command `probe_i64`: command probe_i64 missing required key contactId"},
      {"probe_i64", R"({"contact_id": 5})", false,
       "invalid args `contactId` for command `probe_i64`: command probe_i64 missing required key contactId"},
      {"probe_i64", R"({"contactId": 5.0})", false,
       "invalid args `contactId` for command `probe_i64`: invalid type: floating point `5.0`, expected i64"},
      {"probe_i64", R"({"contactId": "7"})", false,
       "invalid args `contactId` for command `probe_i64`: invalid type: string \"7\", expected i64"},
      {"probe_i64", R"({"contactId": 9223372036854775808})", false,
       "invalid args `contactId` for command `probe_i64`: invalid value: integer `9223372036854775808`, expected "
       "i64"},
      {"probe_i64", R"({"contactId": null})", false,
       "invalid args `contactId` for command `probe_i64`: invalid type: null, expected i64"},
      {"probe_i64", R"({"contactId": [1]})", false,
       "invalid args `contactId` for command `probe_i64`: invalid type: sequence, expected i64"},
      {"probe_i64", R"({"contactId": {}})", false,
       "invalid args `contactId` for command `probe_i64`: invalid type: map, expected i64"},
      {"probe_i64", R"([5])", false,
       "invalid args `contactId` for command `probe_i64`: command probe_i64 missing required key contactId"},
      {"probe_i32", R"({"days": 2147483647})", true, "2147483647"},
      {"probe_i32", R"({"days": 2147483648})", false,
       "invalid args `days` for command `probe_i32`: invalid value: integer `2147483648`, expected i32"},
      {"probe_i32", R"({"days": -2147483649})", false,
       "invalid args `days` for command `probe_i32`: invalid value: integer `-2147483649`, expected i32"},
      {"probe_u16", R"({"port": 65535})", true, "65535"},
      {"probe_u16", R"({"port": 65536})", false,
       "invalid args `port` for command `probe_u16`: invalid value: integer `65536`, expected u16"},
      {"probe_u16", R"({"port": -1})", false,
       "invalid args `port` for command `probe_u16`: invalid value: integer `-1`, expected u16"},
      {"probe_bool", R"({"isCompleted": null})", false,
       "invalid args `isCompleted` for command `probe_bool`: invalid type: null, expected a boolean"},
      {"probe_bool", R"({"isCompleted": 1})", false,
       "invalid args `isCompleted` for command `probe_bool`: invalid type: integer `1`, expected a boolean"},
      {"probe_text", R"({"kind": " a\"b\\ "})", true, R"(" a\"b\\ ")"},
      {"probe_text", R"({"kind": true})", false,
       "invalid args `kind` for command `probe_text`: invalid type: boolean `true`, expected a string"},
      {"probe_two", R"({})", false,
       "invalid args `kind` for command `probe_two`: command probe_two missing required key kind"},
      {"probe_opt", R"({})", true, R"("none")"},
      {"probe_opt", R"({"hardDelete": null})", true, R"("none")"},
      {"probe_opt", R"({"hardDelete": true, "extra": [1, {}]})", true, R"("true")"},
      {"probe_bytes", R"({"bytes": [0, 255]})", true, "[0,255]"},
      {"probe_bytes", R"({"bytes": [256]})", false,
       "invalid args `bytes` for command `probe_bytes`: invalid value: integer `256`, expected u8"},
      {"probe_fail", R"({"anything": 1})", false, "خطای آزمایشی"},
      {"probe_map", R"({})", true, R"({"7":1,"12":-2})"},
      {"probe_none", R"({})", true, "null"},
      {"probe_escape", R"({})", true, R"("خط\n\"/\u0001")"},
  };
  // The checks are EXPECT, so one failing row does not hide the ones after it; the command and
  // arguments in the message tell which row it was.
  for (const auto& c : cases) {
    auto r = test::call(app, std::string(c.command), json::parse(c.args));
    EXPECT_EQ(r.ok, c.ok) << c.command << " " << c.args << " -> " << r.text;
    EXPECT_EQ(r.text, c.text) << c.command << " " << c.args;
  }
}

TEST_F(CommandArgs, RecordsInMapAndArrayForm) {
  // The array form needs the first three elements, even if `note` is null, and takes at most four:
  // three pass with `flag` at its default, two and five are refused with different messages. In
  // the map form keys match by exact case, so "Name" leaves `name` missing. A default fills only
  // an absent key; an explicit null for `flag` is still a type error.
  const ArgCase cases[] = {
      {"probe_record", R"({"input": {"name": "x", "count": 3}})", true,
       R"({"id":3,"note":null,"rate":9.5,"tags":["x"]})"},
      {"probe_record", R"({"input": ["x", 3, "n", true]})", true, R"({"id":3,"note":"n","rate":9.0,"tags":["x"]})"},
      {"probe_record", R"({"input": ["x", 3, null]})", true, R"({"id":3,"note":null,"rate":9.5,"tags":["x"]})"},
      {"probe_record", R"({"input": ["x", 3]})", false,
       "invalid args `input` for command `probe_record`: invalid length 2, expected struct ProbeInput with 4 "
       "elements"},
      {"probe_record", R"({"input": ["x", 3, null, false, 1]})", false,
       "invalid args `input` for command `probe_record`: invalid length 5, expected fewer elements in array"},
      {"probe_record", R"({"input": {"count": 3}})", false,
       "invalid args `input` for command `probe_record`: missing field `name`"},
      {"probe_record", R"({"input": {"Name": "x", "count": 3}})", false,
       "invalid args `input` for command `probe_record`: missing field `name`"},
      // Of two wrong values the one whose key sorts first is reported.
      {"probe_record", R"({"input": {"name": 1, "count": "3"}})", false,
       "invalid args `input` for command `probe_record`: invalid type: string \"3\", expected i64"},
      {"probe_record", R"({"input": "x"})", false,
       "invalid args `input` for command `probe_record`: invalid type: string \"x\", expected struct ProbeInput"},
      {"probe_record", R"({"input": {"name": "x", "count": 1, "flag": null}})", false,
       "invalid args `input` for command `probe_record`: invalid type: null, expected a boolean"},
  };
  for (const auto& c : cases) {
    auto r = test::call(app, std::string(c.command), json::parse(c.args));
    EXPECT_EQ(r.ok, c.ok) << c.args << " -> " << r.text;
    EXPECT_EQ(r.text, c.text) << c.args;
  }
}

// Arguments may come by key, by position, or, for a command with a single record, as the record
// itself without its "input" key. A missing key reads as null here, so `contactId` in camelCase
// gives a null type error where the page's path reports a missing key.
TEST_F(CommandArgs, RemotePathReadsSnakeCaseInItsThreeForms) {
  // `dumped` is JSON for both outcomes: the error message is dumped as a JSON string too, which is
  // why it carries quotes here and not in ArgCase.
  struct RemoteCase {
    std::string_view command;
    std::string_view payload;
    bool ok;
    std::string_view dumped;
  };
  const RemoteCase cases[] = {
      {"probe_i64", R"({"contact_id": 4})", true, "4"},
      {"probe_i64", R"({"contactId": 4})", false, R"("Invalid param (contact_id): invalid type: null, expected i64")"},
      {"probe_i64", R"(null)", false, R"("Invalid param (contact_id): invalid type: null, expected i64")"},
      {"probe_record", R"({"input": {"name": "x", "count": 1}})", true,
       R"({"id":1,"note":null,"rate":9.5,"tags":["x"]})"},
      {"probe_record", R"({"name": "x", "count": 2})", true, R"({"id":2,"note":null,"rate":9.5,"tags":["x"]})"},
      {"probe_record", R"({"input": null})", false,
       R"("Invalid parameters: invalid type: null, expected struct ProbeInput")"},
      {"probe_two", R"({"kind": "a", "id": 1})", true, R"("a1")"},
      {"probe_two", R"(["a", 2])", true, R"("a2")"},
      {"probe_two", R"(["a"])", false,
       R"("Invalid parameters: invalid length 1, expected struct __Params with 2 elements")"},
      {"probe_two", R"("x")", false, R"("Invalid parameters: invalid type: string \"x\", expected struct __Params")"},
  };
  for (const auto& c : cases) {
    const Command* cmd = find_command(c.command);
    // Stops the test on an unknown name, since the pointer is used on the next line.
    ASSERT_NE(cmd, nullptr);
    auto r = orv::test::parsed(cmd->run_remote(app, json::parse(c.payload)));
    EXPECT_EQ(r.ok(), c.ok) << c.command << " " << c.payload;
    EXPECT_EQ(r.ok() ? r.value().dump() : json(r.error()).dump(), c.dumped) << c.command << " " << c.payload;
  }
}

// A known name is called first, so the refusals after it come from the spelling alone: other case,
// a trailing space, a cut-off name and an empty one. The message repeats the name untouched, so
// the empty one leaves two spaces in a row.
TEST_F(CommandArgs, NamesMatchByteForByte) {
  EXPECT_TRUE(test::call(app, "probe_text", {{"kind", "x"}}).ok);
  for (std::string_view name : {"Probe_text", "probe_text ", "probe_tex", ""}) {
    auto r = test::call(app, std::string(name), {{"kind", "x"}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, "Command " + std::string(name) + " not found");
  }
}

// Uses the optional argument on purpose: on the page's path a missing `hardDelete` is accepted and
// gives "none", so a refusal here shows that a bytes payload is not treated as an object without
// keys.
TEST_F(CommandArgs, BytesPayloadIsRefusedForEveryKey) {
  // The promise is shared with the callback, which moves away inside `inv`, while the test still
  // needs it to get the future.
  auto p = std::make_shared<std::promise<test::Reply>>();
  Invoke inv;
  inv.name = "probe_opt";
  inv.bytes_payload = true;
  inv.resolve = [p](bool ok, const std::string& t) { p->set_value({ok, t}); };
  // Has to be an ASSERT: if the dispatch did not take the call, the callback might not run and the
  // wait below would not end.
  ASSERT_TRUE(dispatch_invoke(app, std::move(inv)));
  auto r = p->get_future().get();
  EXPECT_EQ(r.text,
            "invalid args `hardDelete` for command `probe_opt`: command probe_opt expected a value for key hardDelete "
            "but the IPC call used a bytes payload");
}

}  // namespace
}  // namespace orv
