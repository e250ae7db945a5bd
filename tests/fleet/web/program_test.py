"""program_test.py POLAIGA_WEB_FLEET POLAIGA_WEB MAKE_SCHEMA: polaiga-web-fleet as programs meet it, with a database."""
import json
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from filled_database import FilledDatabase
from web_fleet import WebFleet, add_user
from processes import run, until

program, web, make_schema = sys.argv[1:4]

HOSTILE = ["'", "' or 1=1 --", "\"; drop table polaiga.alarm; --", "1); delete from polaiga.alarm; --", "%", "_", "\\", "$1", "{1,2}",
           "<script>alert(1)</script>", "null", "-1", "99999999999999999999", "0x10", "1e3", "'||(select version())||'"]


class FleetTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        directory = tempfile.TemporaryDirectory(dir="/tmp")
        cls.addClassCleanup(directory.cleanup)
        Path(directory.name).chmod(0o755)
        cls.database = FilledDatabase(directory.name + "/database", make_schema)
        cls.addClassCleanup(cls.database.close)
        cls.database.make_silent("srv-0002", "hall-b")
        cls.group = cls.database.make_group("hall-b", "Input power lost", 4)
        users = directory.name + "/users"
        add_user(web, users, "anna", "operator")
        add_user(web, users, "victor", "viewer")
        cls.site = WebFleet(program, cls.database.operator(), "--users", users)
        cls.addClassCleanup(cls.site.process.end)

    def get(self, path, **query):
        return self.site.get(path, "victor", **query)

    def act(self, action, user="anna"):
        status, headers, text = self.site.ask("/api/v1/actions", user, "POST", action)
        return status, json.loads(text)

    # ---- What is shown

    def test_sites_have_the_sums_of_their_controllers(self):
        sites = {one["site"]: one for one in self.get("/api/v1/sites")["sites"]}
        self.assertEqual(sorted(sites), ["hall-a", "hall-b", "hall-c"])
        self.assertEqual([sites[name]["controllers"] for name in sorted(sites)], [10, 10, 10])
        self.assertEqual([sites[name]["silent"] for name in sorted(sites)], [0, 1, 0])
        # 90 alarms, of which number 101 is shelved (61 to 150: each fiftieth and one), 4 of the group, 1 of the silence.
        self.assertEqual(sum(sum(one["counts"].values()) for one in sites.values()), 94)
        self.assertEqual(sum(one["silenced"] for one in sites.values()), 1)

    def test_controllers_tell_their_worst_alarm_and_silence(self):
        silent = self.get("/api/v1/controllers", silent="true")
        self.assertEqual([(one["site"], one["controller"], one["online"]) for one in silent["controllers"]],
                         [("hall-b", "srv-0002", False)])
        self.assertIn("silent_since", silent["controllers"][0])
        of_site = self.get("/api/v1/controllers", site="hall-a", limit=3, skip=8)
        self.assertEqual(of_site["found"], 10)
        self.assertEqual([one["controller"] for one in of_site["controllers"]], ["srv-0009", "srv-0010"])
        for one in self.get("/api/v1/controllers", severity="critical")["controllers"]:
            self.assertGreater(one["counts"]["critical"], 0)

    def test_alarms_are_found_by_each_filter(self):
        def ids(**query):
            return {one["id"] for one in self.get("/api/v1/alarms", limit=1000, **query)["alarms"]}
        every = self.get("/api/v1/alarms", limit=1000)
        self.assertEqual(every["found"], 94)
        self.assertEqual(len(ids(all="true")), 95)
        self.assertEqual(len(ids(shelved="true")), 1)
        self.assertEqual(len(ids(group=self.group)), 4)
        self.assertEqual(len(ids(state="acknowledged")), 9)
        self.assertEqual(len(ids(unacknowledged="true")), 85)
        by_site = [ids(site=f"hall-{one}") for one in "abc"]
        self.assertEqual(set.union(*by_site), ids())
        one = next(one for one in every["alarms"] if "alarm" in one)
        self.assertIn(one["id"], ids(site=one["site"], controller=one["controller"]))
        self.assertEqual(len(ids(text="INPUT power")), 4)
        self.assertEqual(len(ids(text="F0009")), 4)
        self.assertEqual(ids(text="no such thing"), set())
        for least, fewest in (("critical", 5), ("major", 4)):
            severities = {one["severity"] for one in self.get("/api/v1/alarms", severity=least, limit=1000)["alarms"]}
            self.assertEqual(severities, {"critical"} if fewest == 5 else {"critical", "major"})
        worst = [one["severity"] for one in self.get("/api/v1/alarms", order="worst", limit=1000)["alarms"]]
        order = ["critical", "major", "minor", "warning", "indeterminate"]
        self.assertEqual(worst, sorted(worst, key=order.index))
        newest = [one["created"] for one in self.get("/api/v1/alarms", limit=1000)["alarms"]]
        self.assertEqual(newest, sorted(newest, reverse=True))

    def test_pages_of_alarms_are_the_whole(self):
        whole = [one["id"] for one in self.get("/api/v1/alarms", limit=1000)["alarms"]]
        pages = [one["id"] for skip in range(0, 100, 10) for one in self.get("/api/v1/alarms", limit=10, skip=skip)["alarms"]]
        self.assertEqual(pages, whole)

    def test_an_alarm_has_two_names(self):
        one = next(one for one in self.get("/api/v1/alarms", limit=1000)["alarms"] if "alarm" in one)
        by_id = self.get(f"/api/v1/alarms/{one['id']}")
        self.assertEqual(by_id, self.get(f"/api/v1/alarms/{one['alarm']}"))
        self.assertEqual({name: by_id[name] for name in one}, one)
        for wrong in ("0", "999999", "x", "-1", "a-b", one["alarm"] + "0"):
            self.assertEqual(self.site.ask(f"/api/v1/alarms/{wrong}", "victor")[0], 404, wrong)

    def test_history_goes_back_page_by_page(self):
        seen, address = [], "/api/v1/history?limit=40"
        while address:
            page = self.get(address)
            seen = [one["id"] for one in page["alarms"]] + seen
            address = page.get("next")
        count = int(self.database.query("select count(*) from alarm")[0])
        self.assertEqual(len(seen), len(set(seen)))
        self.assertEqual(len(seen), count)
        of_one = self.get("/api/v1/history", site="hall-a", controller="srv-0001")["alarms"]
        self.assertEqual({(one["site"], one["controller"]) for one in of_one}, {("hall-a", "srv-0001")})

    def test_changes_of_a_controller_follow_a_number(self):
        got = self.get("/api/v1/changes", site="hall-a", controller="srv-0001", after=3, limit=2)
        self.assertEqual([one["number"] for one in got["changes"]], [4, 5])
        self.assertEqual(got["through"], 5000)
        self.assertEqual(self.site.ask("/api/v1/changes?site=hall-a&controller=none&after=0", "victor")[0], 404)
        self.assertEqual(self.site.ask("/api/v1/changes?site=hall-a&controller=srv-0001", "victor")[0], 400)

    def test_groups_tell_what_is_still_active(self):
        group = next(one for one in self.get("/api/v1/groups", active="true")["groups"] if one["group"] == self.group)
        self.assertEqual((group["site"], group["controllers"], group["active"]), ("hall-b", 4, 4))
        self.assertEqual(len(self.get(f"/api/v1/groups/{self.group}")["members"]), 4)
        # The severity of a member may change after it has joined.
        self.addCleanup(self.database.execute, f"update alarm set severity = 5 where group_no = {self.group}")
        one = self.database.query(f"select min(alarm_no) from alarm where group_no = {self.group}")[0]
        for number, word in (2, "warning"), (4, "major"):
            self.database.execute(f"update alarm set severity = 1 where group_no = {self.group}; "
                                  f"update alarm set severity = {number} where alarm_no = {one}")
            self.assertEqual(self.get(f"/api/v1/groups/{self.group}")["severity"], word)
        self.assertEqual(self.site.ask("/api/v1/groups/12345", "victor")[0], 404)

    def test_the_collectors_and_the_status(self):
        self.assertEqual([(one["collector"], one["dead_letters"]) for one in self.get("/api/v1/collectors")["collectors"]],
                         [("collector-1", 2)])
        status = self.get("/api/v1/status")
        self.assertEqual((status["sites"], status["controllers"], status["silent"], status["dead_letters"]), (3, 30, 1, 2))

    def test_who_has_the_answer_already_is_told_so(self):
        for path in ("/api/v1/sites", "/api/v1/alarms?limit=5", "/page/grid"):
            tag = self.site.ask(path, "victor")[1]["ETag"]
            self.assertEqual(self.site.ask(path, "victor", headers={"If-None-Match": tag})[0], 304, path)

    def test_metrics_are_by_site(self):
        text = self.site.ask("/metrics", "victor")[2]
        for line in ('polaiga_fleet_controllers{site="hall-b"} 10', 'polaiga_fleet_controllers_silent{site="hall-b"} 1',
                     'polaiga_fleet_dead_letters_total{collector="collector-1"} 2', "polaiga_fleet_database_up 1",
                     'polaiga_fleet_changes_taken{site="hall-a"} 50000', 'polaiga_fleet_changes_behind{site="hall-a"} 0'):
            self.assertIn(line + "\n", text)
        critical = sum(one["counts"]["critical"] for one in self.get("/api/v1/sites")["sites"])
        told = [float(line.split()[1]) for line in text.splitlines() if line.startswith("polaiga_fleet_alarms{") and "critical" in line]
        self.assertEqual(sum(told), critical)
        run("promtool", "check", "metrics", text=text)

    # ---- What others send

    def test_sql_in_parameters_is_text(self):
        addresses = {"/api/v1/alarms": ["site", "controller", "severity", "state", "unacknowledged", "shelved", "all", "text", "group",
                                        "order", "limit", "skip"],
                     "/api/v1/controllers": ["site", "severity", "silent", "behind", "text", "limit", "skip"],
                     "/api/v1/history": ["site", "controller", "fault_dn", "group", "before", "limit"],
                     "/api/v1/changes": ["site", "controller", "after", "limit"],
                     "/api/v1/groups": ["site", "active", "before", "limit"],
                     "/api/v1/actions": ["id", "site", "controller", "state", "before", "limit"]}
        before = self.database.query("select count(*) from alarm")
        for address, names in addresses.items():
            for name in names:
                for value in HOSTILE:
                    query = urllib.parse.urlencode({name: value})
                    status, headers, text = self.site.ask(f"{address}?{query}", "victor")
                    self.assertIn(status, (200, 400), (address, name, value, text))
                    kind = "application/json" if status == 200 else "application/problem+json"
                    self.assertEqual(headers["Content-Type"], kind)
        for value in HOSTILE:
            quoted = urllib.parse.quote(value, safe="")
            for address in ("/api/v1/alarms/", "/api/v1/groups/", "/alarm/", "/group/", "/controller/hall-a/", f"/controller/{quoted}/"):
                self.assertIn(self.site.ask(address + quoted, "victor", headers={"Accept": "text/html"})[0], (200, 404), (address, value))
            for view in ("/", "/alarms", "/history", "/actions"):
                for name in ("site", "controller", "text", "severity", "state", "order", "skip", "before", "group"):
                    query = urllib.parse.urlencode({name: value})
                    status, _, text = self.site.ask(f"{view}?{query}", "victor")
                    self.assertEqual(status, 200, (view, name, value, text))
                    self.assertNotIn("<script>alert", text)
        self.assertEqual(self.database.query("select count(*) from alarm"), before)

    def test_a_percent_sign_is_no_pattern(self):
        for text in ("%", "_", "a%"):
            having = [one for one in self.get("/api/v1/alarms", limit=1000)["alarms"]
                      if any(text in one[name] for name in ("fault_dn", "name", "description", "sensor"))]
            self.assertEqual(self.get("/api/v1/alarms", text=text)["found"], len(having), text)

    def test_parameters_that_are_not_known_are_refused(self):
        for address in ("sites", "controllers", "alarms", "history", "groups", "collectors", "status", "me", "actions"):
            self.assertEqual(self.site.ask(f"/api/v1/{address}?other=1", "victor")[0], 400, address)
        self.assertEqual(self.site.ask("/api/v1/nothing", "victor")[0], 404)
        self.assertEqual(self.site.ask("/api/v1/sites", "victor", "POST", {})[0], 405)

    def test_texts_of_controllers_stay_text(self):
        self.database.execute("""update alarm set description = '<img src=x onerror=alert(1)>' || chr(8238), dn = '"><b>x'
            where alarm_no = (select max(alarm_no) from alarm where number = 150)""")
        try:
            number = self.database.query("select max(alarm_no) from alarm where number = 150")[0]
            for view in ("/alarms", "/history", f"/alarm/{number}"):
                text = self.site.ask(view, "victor")[2]
                self.assertIn("&lt;img src=x onerror=alert(1)&gt;[U+202E]", text, view)
                self.assertNotIn("<img", text)
                self.assertNotIn("<b>x", text)
        finally:
            self.database.execute("update alarm set description = 'Fan 3 is slow', dn = 'sys/rack-unit-1/fan-3' where number = 150")

    # ---- Who may act

    def test_only_operators_act(self):
        asked = int(self.database.query("select count(*) from action")[0])
        one = self.get("/api/v1/alarms", limit=1)["alarms"][0]["id"]
        action = {"do": "acknowledge", "alarms": str(one)}
        self.assertEqual(self.site.ask("/api/v1/actions", None, "POST", action)[0], 401)
        self.assertEqual(self.act(action, "victor")[0], 403)
        self.assertEqual(self.site.ask("/api/v1/actions", "anna", "POST", action, {"Origin": "http://evil.example"})[0], 403)
        self.assertEqual(self.site.ask("/api/v1/actions", "anna", "POST", json.dumps(action), {"Content-Type": "text/plain"})[0], 415)
        self.assertEqual(int(self.database.query("select count(*) from action")[0]), asked)
        for path in ("/api/v1/alarms", "/metrics", "/page/grid"):
            self.assertEqual(self.site.ask(path)[0], 401, path)

    def test_an_action_is_one_row_for_each_controller(self):
        rows = [one for one in self.get("/api/v1/alarms", limit=1000)["alarms"] if "alarm" in one and one["operator_state"] == "none"]
        places = [(one["site"], one["controller"]) for one in rows]
        first = next(one for one in rows if places.count((one["site"], one["controller"])) > 1)
        same = [one for one in rows if (one["site"], one["controller"]) == (first["site"], first["controller"])][:2]
        other = next(one for one in rows if one["controller"] != first["controller"])
        ids = sorted(one["id"] for one in [*same, other])
        text = ",".join([str(ids[0]), *(f"+{b - a}" for a, b in zip(ids, ids[1:], strict=False))])
        status, told = self.act({"do": "acknowledge", "alarms": text, "comment": "seen, it's \"fine\""})
        self.assertEqual(status, 202, told)
        self.assertEqual((told["alarms"], told["controllers"], len(told["actions"])), (3, 2, 2))
        for action in told["actions"]:
            number = action["id"].removeprefix("fleet-")
            row = self.database.query(f"""select request->>'do', request->>'comment', request->>'alarms', person, state,
                extract(epoch from expires - asked)::int / 60, ledger_no is not null from action where action_no = {number}""")[0]
            mine = [one for one in [*same, other] if one["controller"] == action["controller"]]
            numbers = sorted(int(one["alarm"].split("-")[1]) for one in mine)
            want = str(numbers[0]) + "".join(f",+{b - a}" for a, b in zip(numbers, numbers[1:], strict=False))
            do, comment, alarms, person, state, minutes, has_ledger = row.split("|")
            self.assertEqual((do, comment, alarms, person, state, has_ledger),
                             ("acknowledge", "seen, it's \"fine\"", want, "anna", "waiting", "t"))
            self.assertIn(int(minutes), (1439, 1440))
            listed = self.get("/api/v1/actions", id=action["id"])["actions"]
            self.assertEqual([(one["state"], one["person"]) for one in listed], [("waiting", "anna")])

    def test_a_group_is_acknowledged_at_once(self):
        status, told = self.act({"do": "acknowledge", "group": self.group})
        self.assertEqual((status, told["alarms"], told["controllers"]), (202, 4, 4))
        self.assertEqual(self.act({"do": "acknowledge", "group": 54321})[0], 409)

    def test_what_cannot_be_acted_upon_is_refused_or_left_out(self):
        over = self.database.query("select min(alarm_no) from alarm where ended <> ''")[0]
        silent = self.database.query("select min(alarm_no) from alarm where ledger_no is null")[0]
        active = self.database.query("select min(alarm_no) from alarm where ended = '' and ledger_no is not null")[0]
        asked = self.database.query("select count(*) from action")
        for wrong in (over, silent, "999999"):
            status, told = self.act({"do": "close", "comment": "seen", "alarms": f"{active},{wrong}"})
            self.assertEqual(status, 409, told)
        self.assertEqual(self.database.query("select count(*) from action"), asked)
        status, told = self.act({"do": "close", "comment": "seen", "alarms": f"{active},{over},{silent},999999", "selection": True})
        self.assertEqual((status, told["alarms"], told["left_out"]), (202, 1, 3))

    def silent_alarm(self):
        """The id of that of the silent controller, which nobody has acknowledged; after the test it is so again."""
        silent = int(self.database.query("select alarm_no from alarm where ledger_no is null and ended = ''")[0])
        self.addCleanup(self.database.execute, f"delete from action where alarm_no = {silent}; update alarm set is_acknowledged = false, "
                        f"acknowledged_by = '', group_no = null where alarm_no = {silent}")
        return silent

    def test_an_alarm_of_the_fleet_itself_is_acted_upon_at_once(self):
        silent = self.silent_alarm()
        for do, comment in ("comment", "somebody drives there"), ("acknowledge", "power is off"):
            status, told = self.act({"do": do, "alarms": str(silent), "comment": comment})
            self.assertEqual((status, told["alarms"], told["left_out"], told["controllers"]), (202, 1, 0, 1))
            one = told["actions"][0]
            self.assertEqual((one["site"], one["controller"], one["state"], one["person"], one["do"], one["alarms"], one["comment"], one["of_fleet"]),
                             ("hall-b", "srv-0002", "done", "anna", do, str(silent), comment, True))
            self.assertEqual(one["ended"], one["asked"])
            self.assertEqual(self.get("/api/v1/actions", id=one["id"])["actions"], [one])
        alarm = self.get(f"/api/v1/alarms/{silent}")
        self.assertEqual((alarm["operator_state"], alarm["acknowledged_by"]), ("acknowledged", "anna"))
        self.assertEqual([(step["change"], step["person"], step["comment"], step["before"], step["after"]) for step in alarm["changes"]],
                         [("acknowledged", "anna", "power is off", "major", "major"),
                          ("commented", "anna", "somebody drives there", "major", "major")])
        self.assertEqual(alarm["changes"][0]["at"], one["ended"])
        self.assertNotIn(silent, [one["id"] for one in self.get("/api/v1/alarms", limit=1000, unacknowledged="true")["alarms"]])
        page = self.site.ask(f"/alarm/{silent}", "victor")[2]
        for text in "acknowledged by anna", "power is off", "somebody drives there":
            self.assertIn(text, page)
        self.assertIn("power is off", self.site.ask("/actions", "victor")[2])
        self.assertEqual(self.act({"do": "unacknowledge", "alarms": str(silent)})[0], 202)
        alarm = self.get(f"/api/v1/alarms/{silent}")
        self.assertEqual((alarm["operator_state"], alarm.get("acknowledged_by"), alarm["changes"][0]["change"]), ("none", None, "unacknowledged"))
        for do, more in ("close", {}), ("shelve", {"for": 60}), ("unshelve", {}):
            status, told = self.act({"do": do, "alarms": str(silent), "comment": "x", **more})
            self.assertEqual(status, 409)
            self.assertIn("can be acknowledged and commented only", told["detail"])

    def test_a_selection_and_a_group_may_have_alarms_of_the_fleet_itself(self):
        silent = self.silent_alarm()
        other = self.database.query("select min(alarm_no) from alarm join controller using (controller_id) where ended = '' and "
                                    "number is not null and controller.name = 'srv-0003'")[0]
        status, told = self.act({"do": "acknowledge", "alarms": f"{other},{silent}"})
        self.assertEqual((status, told["alarms"], told["left_out"], told["controllers"]), (202, 2, 0, 2))
        self.assertEqual(sorted((one["controller"], one["state"]) for one in told["actions"]), [("srv-0002", "done"), ("srv-0003", "waiting")])
        # srv-0002 has another alarm of the group, too.
        self.database.execute(f"update alarm set group_no = {self.group}, is_acknowledged = false where alarm_no = {silent}")
        status, told = self.act({"do": "acknowledge", "group": self.group})
        self.assertEqual((status, told["alarms"], told["left_out"], told["controllers"], len(told["actions"])), (202, 5, 0, 4, 5))
        self.assertEqual(self.get(f"/api/v1/alarms/{silent}")["operator_state"], "acknowledged")

    def test_an_alarm_of_the_fleet_itself_that_is_over_takes_no_action(self):
        silent = self.silent_alarm()
        self.addCleanup(self.database.execute, f"update alarm set ended = '', cleared = null where alarm_no = {silent}")
        self.database.execute(f"update alarm set ended = 'cleared', cleared = now() where alarm_no = {silent}")
        status, told = self.act({"do": "acknowledge", "alarms": str(silent)})
        self.assertEqual((status, told["detail"]), (409, f"Alarm {silent} is over."))

    def test_actions_that_are_not_right_are_refused(self):
        soon = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(time.time() + 3600))
        late = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(time.time() + 31 * 86400))
        for wrong in ({}, [], "x", {"do": "acknowledge"}, {"alarms": "1"}, {"do": "settle", "alarms": "1"}, {"do": "maintain", "alarms": "1"},
                      {"do": "acknowledge", "alarms": "1", "group": 1}, {"do": "acknowledge", "alarms": 1},
                      {"do": "acknowledge", "alarms": "1;2"}, {"do": "acknowledge", "alarms": "+1"}, {"do": "acknowledge", "alarms": ""},
                      {"do": "close", "alarms": "1"}, {"do": "comment", "alarms": "1"}, {"do": "shelve", "alarms": "1", "comment": "x"},
                      {"do": "shelve", "alarms": "1", "comment": "x", "for": 2592001}, {"do": "acknowledge", "alarms": "1", "for": 60},
                      {"do": "acknowledge", "alarms": "1", "comment": "x" * 1025}, {"do": "acknowledge", "alarms": "1", "on_behalf_of": "bob"},
                      {"do": "acknowledge", "alarms": "1", "person": "bob"}, {"do": "acknowledge", "alarms": "1", "expires": "tomorrow"},
                      {"do": "acknowledge", "alarms": "1", "expires": late}, {"do": "acknowledge", "alarms": "1", "comment": "a\0b"}):
            self.assertEqual(self.act(wrong)[0], 400, wrong)
        active = self.database.query("select min(alarm_no) from alarm where ended = '' and ledger_no is not null")[0]
        status, told = self.act({"do": "shelve", "alarms": active, "comment": "x", "for": 60, "expires": soon})
        self.assertEqual((status, told["expires"]), (202, soon))

    # ---- The page

    def test_views_are_drawn_without_scripts(self):
        expected = {"/": ["Input power lost on 4 servers of hall-b within 40 s", 'href="/controller/hall-b/srv-0002"', "silent"],
                    "/alarms": ["Fan ", 'name="controller"'], "/history": ["cleared"], "/collectors": ["collector-1"],
                    "/actions": ["What operators asked"], "/controller/hall-b/srv-0002": ["silent", "shown as of"],
                    f"/group/{self.group}": ["Input power lost on 4 servers"]}
        for path, texts in expected.items():
            status, headers, text = self.site.ask(path, "victor")
            self.assertEqual((status, headers["Content-Type"]), (200, "text/html; charset=utf-8"), path)
            for one in texts:
                self.assertIn(one, text, path)
        self.assertEqual(self.site.ask("/controller/hall-b/none", "victor", headers={"Accept": "text/html"})[0], 404)
        self.assertEqual(self.site.ask("/page/fleet.html", "victor", headers={"Accept": "text/html"})[0], 404)


class OtherFleetTest(unittest.TestCase):
    """What is wrong with the database, and rights."""

    def setUp(self):
        directory = tempfile.TemporaryDirectory(dir="/tmp")
        self.addCleanup(directory.cleanup)
        Path(directory.name).chmod(0o755)
        self.place = directory.name
        self.database = FilledDatabase(directory.name + "/database", make_schema, controllers=3)
        self.addCleanup(self.database.close)

    def test_a_database_that_goes_away_is_told_with_since_when_and_comes_back(self):
        with WebFleet(web, self.database.viewer()) as site:  # polaiga-web runs the program beside it
            self.assertEqual(len(site.get("/api/v1/sites")["sites"]), 3)
            self.database.primary.end()
            def is_away():
                status, _, text = site.ask("/api/v1/alarms")
                return status == 503 and json.loads(text)["detail"]
            detail = until("it is told that the database is away", is_away)
            self.assertRegex(detail, r"away: .*\(since 20\d\d-\d\d-\d\dT\d\d:\d\d:\d\dZ\)\.$")
            begun = time.monotonic()
            for _ in range(20):
                self.assertEqual(site.ask("/api/v1/alarms")[0], 503)
            self.assertLess(time.monotonic() - begun, 5)
            status, _, text = site.ask("/alarms")
            self.assertEqual(status, 503)
            self.assertIn("is away", text)
            until("the metrics tell it", lambda: "polaiga_fleet_database_up 0\n" in site.ask("/metrics")[2])
            self.assertNotIn("polaiga_fleet_alarms{", site.ask("/metrics")[2])
            self.database.primary.start()
            until("it is there again", lambda: site.ask("/api/v1/alarms")[0] == 200)

    def test_a_question_that_takes_too_long_is_given_up(self):
        with WebFleet(program, self.database.viewer()) as site:
            locking = subprocess.Popen(self.database.psql("-c", "lock table polaiga.alarm in access exclusive mode; select pg_sleep(60)"),
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.addCleanup(locking.wait)
            holder = "select pid from pg_locks where mode = 'AccessExclusiveLock' and granted and relation = 'polaiga.alarm'::regclass"
            until("the table is locked", lambda: self.database.query(holder))
            begun = time.monotonic()
            status, _, text = site.ask("/api/v1/alarms")
            self.assertEqual(status, 503)
            self.assertIn("did not answer this question within 5 s", json.loads(text)["detail"])
            self.assertLess(time.monotonic() - begun, 9)
            # Whoever asks for the overview just after somebody else waited for it in vain is told at once.
            self.assertEqual(site.ask("/api/v1/sites")[0], 503)
            begun = time.monotonic()
            self.assertEqual(site.ask("/api/v1/sites")[0], 503)
            self.assertLess(time.monotonic() - begun, 1)
            self.database.query(f"select pg_terminate_backend(pid) from ({holder}) holder")
            until("it is answered again", lambda: site.ask("/api/v1/alarms")[0] == 200)

    def test_many_who_look_at_once_share_what_is_read(self):
        count = "select xact_commit + xact_rollback from pg_stat_database where datname = 'polaiga'"
        with WebFleet(program, self.database.viewer()) as site, ThreadPoolExecutor(30) as people:
            site.get("/api/v1/sites")
            before, begun = int(self.database.query(count)[0]), time.monotonic()
            answers = list(people.map(lambda _: site.ask("/api/v1/sites")[0], range(300)))
            self.assertEqual(answers, [200] * 300)
            list(people.map(lambda number: site.ask(f"/api/v1/alarms?limit={number + 1}"), range(60)))
            own = "select count(*) from pg_stat_activity where application_name like 'polaiga-web%'"
            self.assertLessEqual(int(self.database.query(own)[0]), 4)
            # Counts come a second late at most. 60 questions for alarms, one overview a second for them and the 300 others, and
            # what the server and this test ask for themselves.
            time_of_counts = time.monotonic() - begun
            until("all is counted", lambda: int(self.database.query(count)[0]) - before >= 60)
            self.assertLess(int(self.database.query(count)[0]) - before, 60 + 10 * (time_of_counts + 5))

    def test_a_right_that_is_missing_is_named(self):
        users = self.place + "/users"
        add_user(web, users, "anna", "operator")
        with WebFleet(program, self.database.viewer(), "--users", users) as site:
            one = site.get("/api/v1/alarms", "anna", limit=1)["alarms"][0]["id"]
            status, _, text = site.ask("/api/v1/actions", "anna", "POST", {"do": "acknowledge", "alarms": str(one)})
            self.assertEqual(status, 503)
            self.assertIn("polaiga_viewer", json.loads(text)["detail"])
            self.assertIn("action", json.loads(text)["detail"])

    def test_without_a_schema_it_does_not_start(self):
        self.database.execute("create database empty", database="postgres")
        done = run(program, "--fleet", self.database.url("postgres").replace("/polaiga?", "/empty?"), "--listen", "127.0.0.1:0", status=2)
        self.assertIn("polaiga-collector migrate", done.stderr)
        done = run(program, "--fleet", "postgresql://anna:secret@127.0.0.1/polaiga", "--listen", "127.0.0.1:0", status=2)
        self.assertIn("passfile", done.stderr)
        self.assertNotIn("secret", done.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)
