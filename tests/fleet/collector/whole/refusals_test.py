#!/usr/bin/env python3
"""What polaiga-collector says when it is refused something, and how it ends. refusals_test.py PROGRAMS"""
import socket
import sys
import tempfile
import time
import unittest
from pathlib import Path

from collected import ROOT, Collected, change
from processes import free_port, run

PROGRAMS = ""


class RefusalsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        directory = tempfile.TemporaryDirectory(prefix="polaiga-collector-")
        cls.addClassCleanup(directory.cleanup)
        cls.all = Collected(directory.name, PROGRAMS)
        cls.addClassCleanup(cls.all.close)
        cls.node = cls.all.broker.nodes[0]

    def must_end(self, words, *more, status=2, **options):
        """It ends by itself with that status, and says all these words."""
        collector = self.all.start(*more, **options)
        self.assertEqual(collector.wait(), status, collector.text())
        for word in [words] if isinstance(words, str) else words:
            self.assertIn(word, collector.text())

    def user(self, name, *rights):
        """A user of the broker, whose password is his name. Answers with the file that has it."""
        self.node.control("add_user", name, name)
        if rights:
            self.node.control("set_permissions", name, *rights)
        return self.all.secret(f"password-{name}", name + "\n")

    def test_a_wrong_password_of_the_broker(self):
        self.must_end("logging in: ACCESS_REFUSED", password_file=self.all.secret("wrong", "wrong\n"))

    def test_a_password_file_that_others_may_read(self):
        path = self.all.secret("open", "guest\n", 0o644)
        self.must_end([str(path), "others"], password_file=path)

    def test_a_password_file_that_is_not_there(self):
        self.must_end("/nowhere", password_file="/nowhere")

    def test_a_user_who_may_not_use_the_virtual_host(self):
        self.must_end("logging in: NOT_ALLOWED", user="nobody", password_file=self.user("nobody"))

    def test_a_user_who_may_make_nothing_where_nothing_is(self):
        self.node.control("add_vhost", "empty")
        password = self.user("maker")
        self.node.control("set_permissions", "-p", "empty", "maker", "^$", ".*", ".*")
        self.must_end(["ACCESS_REFUSED", "And what is there is not enough", "NOT_FOUND - no exchange 'polaiga.fleet'",
                       "Give the collector's user the right to configure, or import the definitions"],
                      user="maker", password_file=password, urls=[f"amqp://127.0.0.1:{self.node.amqp_port}/empty"])

    def test_a_user_who_may_not_read(self):
        self.must_end("reading the queue polaiga.collectors: ACCESS_REFUSED", user="writer",
                      password_file=self.user("writer", ".*", ".*", "^(amq.topic|polaiga.fleet)$"))

    def test_a_user_needs_no_more_than_the_locks_when_all_is_there(self):
        self.all.begin().end()
        password = self.user("modest", r"^polaiga\.holder\.", r"^(amq\.default|amq\.topic)$", r"^polaiga\.(inbox|collectors|holder)")
        collector = self.all.begin(user="modest", password_file=password)
        self.all.send("change", change(1, "modest"), "modest")
        self.all.wait_for_ack(1, "modest")
        self.all.send("change", b"{", "modest")
        headers, _ = self.all.take_dead_letter()
        self.assertEqual(headers["reason"], "The message is not JSON in UTF-8")
        self.assertEqual(collector.end(), 0)

    def test_inboxes_that_nobody_reads_are_told(self):
        self.node.control("add_vhost", "few")
        self.node.control("set_permissions", "-p", "few", "guest", ".*", ".*", ".*")
        urls = [f"amqp://127.0.0.1:{self.node.amqp_port}/few"]
        collector = self.all.begin("--queues", "3", urls=urls)
        self.assertNotIn("but --queues is", collector.text())
        self.assertEqual(collector.end(), 0)
        collector = self.all.begin("--queues", "2", urls=urls)
        collector.wait_for("there is a queue polaiga.inbox.2, but --queues is 2")
        self.assertEqual(collector.end(), 0)

    def test_a_role_of_the_database_without_rights(self):
        self.must_end("polaiga-collector migrate", database=self.all.database.url("polaiga_viewer"))

    def test_a_role_that_is_not_there(self):
        collector = self.all.start(database=self.all.database.url("nobody"))
        collector.wait_for('role "nobody" does not exist')

    def test_a_database_without_the_schema(self):
        self.all.database.execute("create database bare", database="postgres")
        url = self.all.database.url("postgres").replace("/polaiga?", "/bare?")
        self.must_end("polaiga-collector migrate", database=url)
        done = run(self.all.programs / "polaiga-collector", "migrate", "--database", url)
        self.assertIn("done: ", done.stdout + done.stderr)
        done = run(self.all.programs / "polaiga-collector", "migrate", "--database", url)
        self.assertIn("The schema is up to date.", done.stdout + done.stderr)

    def test_a_password_in_the_urls(self):
        command = self.all.command(database="postgresql://anna:secret@127.0.0.1/x")
        done = run(*command, status=2)
        self.assertIn("passfile=", done.stderr)
        self.assertNotIn("secret", done.stdout + done.stderr)
        done = run(*self.all.command(urls=["amqp://anna:secret@127.0.0.1"]), status=2)
        self.assertIn("--password-file", done.stderr)
        self.assertNotIn("secret", done.stdout + done.stderr)

    def test_it_ends_soon_while_the_broker_is_away(self):
        collector = self.all.start(urls=[f"amqp://127.0.0.1:{free_port()}"])
        collector.wait_for("connecting: ")
        self.must_end_soon(collector)

    def test_it_ends_soon_while_the_broker_is_silent(self):
        with socket.create_server(("127.0.0.1", 0)) as mute:
            collector = self.all.start(urls=[f"amqp://127.0.0.1:{mute.getsockname()[1]}"])
            connection, _ = mute.accept()
            with connection:
                self.must_end_soon(collector, 8)

    def test_it_ends_soon_while_the_database_is_away(self):
        collector = self.all.start(database=f"postgresql://x@127.0.0.1:{free_port()}/polaiga")
        collector.wait_for("trying again soon")
        self.must_end_soon(collector)

    def test_it_ends_soon_while_all_is_well(self):
        self.must_end_soon(self.all.begin())

    def must_end_soon(self, collector, within=5):
        begin = time.monotonic()
        self.assertEqual(collector.end(), 0, collector.text())
        self.assertLess(time.monotonic() - begin, within)


class EncryptedTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        directory = tempfile.TemporaryDirectory(prefix="polaiga-collector-")
        cls.addClassCleanup(directory.cleanup)
        place = cls.place = Path(directory.name)
        script = ROOT / "packaging/fleet/certificates"
        for what in ("authority",), ("broker", "broker", "localhost"):
            run(script, place / "own", *what)
        run(script, place / "other", "authority")
        own = place / "own"
        lines = ["listeners.tcp = none", "mqtt.listeners.tcp = none", f"ssl_options.cacertfile = {own}/ca.crt",
                 f"ssl_options.certfile = {own}/broker.crt", f"ssl_options.keyfile = {own}/broker.key",
                 "ssl_options.verify = verify_peer", "ssl_options.fail_if_no_peer_cert = false"]
        cls.all = Collected(place, PROGRAMS, lines=lines, is_encrypted=True)
        cls.addClassCleanup(cls.all.close)
        cls.port = cls.all.broker.nodes[0].amqp_port

    def url(self, host):
        return [f"amqps://{host}:{self.port}"]

    def test_the_right_certificate(self):
        collector = self.all.begin("--tls-ca", self.place / "own/ca.crt", urls=self.url("localhost"))
        self.assertEqual(collector.end(), 0)

    def test_a_broker_whom_nobody_vouches_for(self):
        collector = self.all.start("--tls-ca", self.place / "other/ca.crt", urls=self.url("localhost"))
        collector.wait_for("connecting: SSL peer cert verification failed")
        self.assertNotIn("connected", collector.text())

    def test_a_broker_of_another_name(self):
        collector = self.all.start("--tls-ca", self.place / "own/ca.crt", urls=self.url("127.0.0.1"))
        collector.wait_for("connecting: ")
        self.assertNotIn("connected", collector.text())

    def test_files_that_are_no_certificates(self):
        nothing = self.all.secret("nothing", "nothing\n")
        for more in ["--tls-ca", "/nowhere"], ["--tls-ca", nothing], \
                ["--tls-ca", self.place / "own/ca.crt", "--tls-cert", nothing, "--tls-key", nothing]:
            collector = self.all.start(*more, urls=self.url("localhost"))
            self.assertEqual(collector.wait(), 2, collector.text())
            self.assertIn(str(more[-1]), collector.text())


if __name__ == "__main__":
    PROGRAMS = sys.argv.pop(1)
    unittest.main()
