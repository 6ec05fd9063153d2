#!/usr/bin/env python3
"""Starts, stops and registers users on a throwaway Synapse homeserver for tests.

Run with the interpreter of the virtualenv that setup-venv builds (homeserverctl does that).

  start    --state FILE [--access-token-lifetime SECONDS] [--timeout SECONDS] [--oidc | --oauth]
  stop     --state FILE
  register --state FILE [--admin] [--user NAME] [--password PW]

Each start writes a fresh configuration into a new temporary directory: a free loopback port,
an SQLite database, a new signing key and a new registration secret. The state file (JSON, mode
0600) tells the tests where the server is, how to register users on it and which loopback port
it sends its mail to (nobody listens there unless a test does).

With --oidc the server also offers single sign-on through an OpenID provider of its own: the
test provider of tests/oidc (oidc-provider on another loopback port, started first and stopped
with the server), with one test user whose login and password the state file names under
"oidc".

With --oauth the server delegates sign-in to that provider as its OAuth 2.0 authorization server
(no password sign-in, no registration of its own): the provider takes dynamic client
registration, the authorization code with PKCE, refresh, revocation, introspection and the device
grant; the homeserver asks a small adapter beside the provider (tests/oidc/provider.mjs) about
tokens, which asks the provider's own introspection. The state file names the provider and its
one user under "oauth".
"""

from __future__ import annotations

import argparse
import hashlib
import hmac
import json
import os
import secrets
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request
from pathlib import Path
from typing import Any

TEMP_PREFIX = "halvorsine-synapse-"
LOG_FILE = "homeserver.log"
CONSOLE_FILE = "console.log"
DEFAULT_ACCESS_TOKEN_LIFETIME_S = 300
DEFAULT_START_TIMEOUT_S = 90.0
STOP_GRACE_S = 10.0
PORT_ATTEMPTS = 3

# Generous enough that no test ever meets a limit, however fast it goes.
UNLIMITED = {"per_second": 10000, "burst_count": 100000}
RATE_LIMITS = {
    "rc_message": UNLIMITED,
    "rc_registration": UNLIMITED,
    "rc_registration_token_validity": UNLIMITED,
    "rc_login": {"address": UNLIMITED, "account": UNLIMITED, "failed_attempts": UNLIMITED},
    "rc_admin_redaction": UNLIMITED,
    "rc_joins": {"local": UNLIMITED, "remote": UNLIMITED},
    "rc_joins_per_room": UNLIMITED,
    "rc_key_requests": UNLIMITED,
    "rc_3pid_validation": UNLIMITED,
    "rc_invites": {"per_room": UNLIMITED, "per_user": UNLIMITED, "per_issuer": UNLIMITED},
    "rc_third_party_invite": UNLIMITED,
    "rc_media_create": UNLIMITED,
    "rc_presence": {"per_user": UNLIMITED},
    "rc_delayed_event_mgmt": UNLIMITED,
    "rc_room_creation": UNLIMITED,
    "rc_reports": UNLIMITED,
    "rc_user_directory": UNLIMITED,
    "rc_profile": UNLIMITED,
}

OIDC_DIRECTORY = Path(__file__).resolve().parent.parent / "oidc"
OIDC_CONFIG_FILE = "oidc-provider.json"
OIDC_LOG_FILE = "oidc-provider.log"
# Synapse names the provider's single-sign-on entry "oidc-" followed by this.
OIDC_IDP_ID = "test"

# Addresses the URL preview fetcher may not reach; loopback is allowed again below, so tests can
# serve pages to preview from 127.0.0.1.
URL_PREVIEW_BLOCKED = [
    "127.0.0.0/8", "10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16", "100.64.0.0/10",
    "192.0.0.0/24", "169.254.0.0/16", "192.88.99.0/24", "198.18.0.0/15", "192.0.2.0/24",
    "198.51.100.0/24", "203.0.113.0/24", "224.0.0.0/4", "::1/128", "fe80::/10", "fc00::/7",
    "2001:db8::/32", "ff00::/8", "fec0::/10",
]
URL_PREVIEW_ALLOWED = ["127.0.0.0/8", "::1/128"]


class LauncherError(Exception):
    """A failure with a message meant for the person running the tests."""


# --- small helpers ---------------------------------------------------------------------------


def http_opener() -> urllib.request.OpenerDirector:
    # The server is on loopback: a proxy from the environment must not get in the way.
    return urllib.request.build_opener(urllib.request.ProxyHandler({}))


def http_json(method: str, url: str, body: Any = None, timeout: float = 30.0) -> tuple[int, Any]:
    data = None if body is None else json.dumps(body).encode()
    request = urllib.request.Request(url, data=data, method=method)
    if data is not None:
        request.add_header("Content-Type", "application/json")
    try:
        with http_opener().open(request, timeout=timeout) as response:
            status, raw = response.status, response.read()
    except urllib.error.HTTPError as error:
        status, raw = error.code, error.read()
    try:
        return status, json.loads(raw) if raw else None
    except ValueError:
        return status, raw.decode(errors="replace")


def write_private(path: Path, text: str) -> None:
    """Writes a file readable by its owner only, replacing any old one in one step."""
    path.parent.mkdir(parents=True, exist_ok=True)
    temp = path.with_name(f".{path.name}.{os.getpid()}.tmp")
    fd = os.open(temp, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    try:
        os.fchmod(fd, 0o600)
        os.write(fd, text.encode())
    finally:
        os.close(fd)
    os.replace(temp, path)


def read_state(state_file: Path) -> dict[str, Any] | None:
    try:
        return json.loads(state_file.read_text())
    except FileNotFoundError:
        return None
    except ValueError as error:
        raise LauncherError(f"state file {state_file} is not valid JSON: {error}") from None


def require_state(state_file: Path) -> dict[str, Any]:
    state = read_state(state_file)
    if state is None:
        raise LauncherError(f"no homeserver state at {state_file}: run 'start' first")
    return state


def free_loopback_port() -> int:
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def oidc_log_tail(directory: Path, lines: int = 40) -> str:
    path = directory / OIDC_LOG_FILE
    if not path.exists():
        return ""
    text = path.read_text(errors="replace").splitlines()[-lines:]
    return f"--- last lines of {path} ---\n" + "\n".join(text)


def log_tail(directory: Path, lines: int = 40) -> str:
    parts = []
    for name in (CONSOLE_FILE, LOG_FILE):
        path = directory / name
        if path.exists():
            text = path.read_text(errors="replace").splitlines()[-lines:]
            if text:
                parts.append(f"--- last lines of {path} ---\n" + "\n".join(text))
    return "\n".join(parts) or "(the homeserver wrote no log)"


# --- configuration ---------------------------------------------------------------------------


def write_signing_key(path: Path) -> None:
    from signedjson.key import generate_signing_key, write_signing_keys

    key = generate_signing_key("a_" + secrets.token_hex(2))
    with open(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as out:
        write_signing_keys(out, [key])


def log_config(directory: Path) -> dict[str, Any]:
    return {
        "version": 1,
        "formatters": {
            "plain": {"format": "%(asctime)s %(levelname)s %(name)s: %(message)s"},
        },
        "handlers": {
            "file": {
                "class": "logging.FileHandler",
                "formatter": "plain",
                "filename": str(directory / LOG_FILE),
                "encoding": "utf8",
            },
        },
        "loggers": {
            "synapse.storage.SQL": {"level": "WARNING"},
            "twisted": {"level": "WARNING"},
        },
        "root": {"level": "INFO", "handlers": ["file"]},
        "disable_existing_loggers": False,
    }


def homeserver_config(
    directory: Path, port: int, smtp_port: int, secret: str, access_token_lifetime_s: int
) -> dict[str, Any]:
    server_name = f"127.0.0.1:{port}"
    config: dict[str, Any] = {
        "server_name": server_name,
        "public_baseurl": f"http://{server_name}/",
        "pid_file": str(directory / "homeserver.pid"),
        "listeners": [
            {
                "port": port,
                "bind_addresses": ["127.0.0.1"],
                "type": "http",
                "tls": False,
                "x_forwarded": False,
                # "openid": the call tests' token service checks OpenID tokens here.
                "resources": [{"names": ["client", "openid"], "compress": False}],
            }
        ],
        "database": {"name": "sqlite3", "args": {"database": str(directory / "homeserver.db")}},
        "log_config": str(directory / "log.config"),
        "media_store_path": str(directory / "media_store"),
        "signing_key_path": str(directory / "signing.key"),
        "trusted_key_servers": [],
        "suppress_key_server_warning": True,
        "report_stats": False,
        "enable_metrics": False,
        # Anyone may register (with the dummy stage only), as the sign-in screens need.
        "enable_registration": True,
        "enable_registration_without_verification": True,
        # Mail goes to loopback, where a test may listen (tests/homeserver/mail_catcher.hpp) to
        # follow validation links such as a password reset's.
        "email": {
            "smtp_host": "127.0.0.1",
            "smtp_port": smtp_port,
            "enable_tls": False,
            "require_transport_security": False,
            "notif_from": "Halvorsine test homeserver <homeserver@127.0.0.1>",
        },
        # Any user may publish a room in the directory, so that directory searches find one.
        "room_list_publication_rules": [{"action": "allow"}],
        "registration_shared_secret": secret,
        # Throwaway passwords: the cheapest hashing keeps registering and logging in fast.
        "bcrypt_rounds": 4,
        "macaroon_secret_key": secrets.token_hex(32),
        "form_secret": secrets.token_hex(32),
        "refreshable_access_token_lifetime": f"{access_token_lifetime_s}s",
        "presence": {"enabled": True},
        "user_directory": {"enabled": True, "search_all_users": True},
        "url_preview_enabled": True,
        "url_preview_ip_range_blacklist": URL_PREVIEW_BLOCKED,
        "url_preview_ip_range_whitelist": URL_PREVIEW_ALLOWED,
        # Calls: delayed events keep a membership's leave scheduled; the RTC transports name a
        # call service (an address that is never asked: the tests give their own); call
        # notifications get their push rules.
        "max_event_delay_duration": "24h",
        "experimental_features": {"msc4143_enabled": True, "msc4075_enabled": True},
        "matrix_rtc": {
            "transports": [
                {"type": "livekit", "livekit_service_url": "https://rtc.halvorsine.test/livekit/jwt/"}
            ]
        },
    }
    config.update(RATE_LIMITS)
    return config


def oidc_provider_settings(homeserver_port: int) -> dict[str, Any]:
    """The test provider's configuration: its port, its one user and Synapse as its client."""
    return {
        "port": free_loopback_port(),
        "user": {
            "id": "sso-user-" + secrets.token_hex(4),
            "password": secrets.token_urlsafe(18),
            "name": "Single Sign-On User",
        },
        "cookieKeys": [secrets.token_hex(32)],
        "clients": [{
            "client_id": "synapse",
            "client_secret": secrets.token_urlsafe(32),
            "redirect_uris": [
                f"http://127.0.0.1:{homeserver_port}/_synapse/client/oidc/callback"],
        }],
    }


def oauth_provider_settings(
    homeserver_port: int, shared_secret: str, access_token_lifetime_s: int
) -> dict[str, Any]:
    """The test provider as the homeserver's authorization server, with the adapter's settings."""
    provider = oidc_provider_settings(homeserver_port)
    provider["clients"] = [{
        "client_id": "homeserver-introspection",
        "client_secret": secrets.token_urlsafe(32),
        "redirect_uris": ["http://127.0.0.1/unused"],
        "token_endpoint_auth_method": "client_secret_basic",
    }]
    adapter_port = free_loopback_port()
    while adapter_port in (provider["port"], homeserver_port):
        adapter_port = free_loopback_port()
    provider["oauth"] = {
        "adapterPort": adapter_port,
        "homeserver": f"http://127.0.0.1:{homeserver_port}",
        "secret": shared_secret,
        "introspector": {k: provider["clients"][0][k] for k in ("client_id", "client_secret")},
        "accessTokenLifetime": access_token_lifetime_s,
    }
    return provider


def oauth_delegation_config(provider: dict[str, Any]) -> dict[str, Any]:
    """Synapse delegating sign-in to the test provider through the adapter."""
    return {
        "enable_registration": False,
        "password_config": {"enabled": False},
        "matrix_authentication_service": {
            "enabled": True,
            "endpoint": f"http://127.0.0.1:{provider['oauth']['adapterPort']}/",
            "secret": provider["oauth"]["secret"],
        },
    }


def oidc_login_config(provider: dict[str, Any]) -> dict[str, Any]:
    """Synapse's single sign-on through the test provider."""
    client = provider["clients"][0]
    return {
        "oidc_providers": [{
            "idp_id": OIDC_IDP_ID,
            "idp_name": "Test provider",
            "discover": True,
            "issuer": f"http://127.0.0.1:{provider['port']}",
            "client_id": client["client_id"],
            "client_secret": client["client_secret"],
            "scopes": ["openid", "profile"],
            # The issuer is plain HTTP on loopback, which the checks of its metadata refuse.
            "skip_verification": True,
            "user_mapping_provider": {"config": {
                "localpart_template": "{{ user.sub }}",
                "display_name_template": "{{ user.name }}",
            }},
        }],
        # The program's loopback redirect goes straight back, without the confirmation page.
        "sso": {"client_whitelist": ["http://127.0.0.1:"]},
    }


def prepare_directory(
    port: int, smtp_port: int, secret: str, access_token_lifetime_s: int,
    oidc_provider: dict[str, Any] | None = None,
) -> Path:
    directory = Path(tempfile.mkdtemp(prefix=TEMP_PREFIX))  # mode 0700
    config = homeserver_config(directory, port, smtp_port, secret, access_token_lifetime_s)
    if oidc_provider is not None:
        delegated = "oauth" in oidc_provider
        config.update(
            oauth_delegation_config(oidc_provider) if delegated else oidc_login_config(oidc_provider))
        write_private(directory / OIDC_CONFIG_FILE, json.dumps(oidc_provider, indent=2))
    # JSON is valid YAML, which is what Synapse reads.
    write_private(directory / "homeserver.yaml", json.dumps(config, indent=2))
    write_private(directory / "log.config", json.dumps(log_config(directory), indent=2))
    write_signing_key(directory / "signing.key")
    (directory / "media_store").mkdir()
    return directory


# --- processes -------------------------------------------------------------------------------


def synapse_environment() -> dict[str, str]:
    proxy_names = {"http_proxy", "https_proxy", "all_proxy", "no_proxy"}
    return {k: v for k, v in os.environ.items() if k.lower() not in proxy_names}


def launch_detached(command: list[str], cwd: Path, log_path: Path) -> subprocess.Popen:
    log = open(log_path, "wb")
    try:
        # A session of its own and no inherited pipes: the server outlives this launcher, and
        # whoever ran the launcher (ctest) must not wait on the server's output.
        return subprocess.Popen(
            command,
            cwd=cwd,
            stdin=subprocess.DEVNULL,
            stdout=log,
            stderr=subprocess.STDOUT,
            env=synapse_environment(),
            start_new_session=True,
        )
    finally:
        log.close()


def launch_synapse(directory: Path) -> subprocess.Popen:
    return launch_detached(
        [sys.executable, "-m", "synapse.app.homeserver", "-c", str(directory / "homeserver.yaml")],
        directory, directory / CONSOLE_FILE)


def launch_oidc_provider(directory: Path) -> subprocess.Popen:
    # Its command line names the directory, so stopping finds it as it finds Synapse.
    return launch_detached(
        ["node", str(OIDC_DIRECTORY / "provider.mjs"), str(directory / OIDC_CONFIG_FILE)],
        OIDC_DIRECTORY, directory / OIDC_LOG_FILE)


def process_belongs_to(pid: int, directory: str) -> bool:
    """True when pid is a live process started for this directory (not a reused pid)."""
    try:
        cmdline = Path(f"/proc/{pid}/cmdline").read_bytes()
    except OSError:
        return False
    return directory.encode() in cmdline  # a zombie has an empty command line


def wait_until_gone(pid: int, directory: str, seconds: float) -> bool:
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not process_belongs_to(pid, directory):
            return True
        time.sleep(0.05)
    return not process_belongs_to(pid, directory)


def terminate(pid: int, directory: str) -> None:
    if not process_belongs_to(pid, directory):
        return
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    if wait_until_gone(pid, directory, STOP_GRACE_S):
        return
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        return
    wait_until_gone(pid, directory, STOP_GRACE_S)


def remove_directory(directory: str) -> None:
    path = Path(directory)
    # Only ever a directory this launcher made.
    if path.name.startswith(TEMP_PREFIX) and path.is_dir():
        shutil.rmtree(path, ignore_errors=True)


def wait_until_answers(process: subprocess.Popen, url: str, timeout_s: float) -> bool:
    """Polls `url` until it answers 200; False when the process exited first."""
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        if process.poll() is not None:
            return False
        try:
            with http_opener().open(url, timeout=1) as response:
                if response.status == 200:
                    return True
        except (urllib.error.URLError, OSError):
            pass
        time.sleep(0.05)
    raise TimeoutError


def wait_until_ready(process: subprocess.Popen, base_url: str, timeout_s: float) -> bool:
    return wait_until_answers(process, f"{base_url}/_matrix/client/versions", timeout_s)


def wait_until_provider_ready(process: subprocess.Popen, issuer: str, timeout_s: float) -> bool:
    return wait_until_answers(process, f"{issuer}/.well-known/openid-configuration", timeout_s)


# --- commands --------------------------------------------------------------------------------


def stop_recorded_server(state_file: Path) -> bool:
    state = read_state(state_file)
    if state is None:
        return False
    terminate(int(state.get("pid", 0)), str(state.get("dir", "")))
    for provider in ("oidc", "oauth"):
        if provider in state:
            terminate(int(state[provider].get("pid", 0)), str(state.get("dir", "")))
    remove_directory(str(state.get("dir", "")))
    state_file.unlink(missing_ok=True)
    return True


def command_start(args: argparse.Namespace) -> None:
    state_file = Path(args.state)
    if stop_recorded_server(state_file):
        print(f"stopped a homeserver left over from an earlier run ({state_file})",
              file=sys.stderr)

    started = time.monotonic()
    for attempt in range(1, PORT_ATTEMPTS + 1):
        port = free_loopback_port()
        smtp_port = free_loopback_port()
        while smtp_port == port:
            smtp_port = free_loopback_port()
        secret = secrets.token_hex(32)
        oidc = oidc_provider_settings(port) if args.oidc else None
        if args.oauth:
            oidc = oauth_provider_settings(
                port, secrets.token_urlsafe(32), args.access_token_lifetime)
        directory = prepare_directory(
            port, smtp_port, secret, args.access_token_lifetime, oidc)
        base_url = f"http://127.0.0.1:{port}"
        provider = None
        process = None

        def stop_all() -> None:
            for started_process in (process, provider):
                if started_process is not None:
                    terminate(started_process.pid, str(directory))
            remove_directory(str(directory))

        try:
            if oidc is not None:
                provider = launch_oidc_provider(directory)
                if not wait_until_provider_ready(
                        provider, f"http://127.0.0.1:{oidc['port']}", args.timeout):
                    tail = oidc_log_tail(directory)
                    stop_all()
                    if "EADDRINUSE" in tail and attempt < PORT_ATTEMPTS:
                        continue
                    raise LauncherError(f"the OpenID provider exited during start-up\n{tail}")
            process = launch_synapse(directory)
            ready = wait_until_ready(process, base_url, args.timeout)
        except TimeoutError:
            tail = log_tail(directory) + "\n" + oidc_log_tail(directory)
            stop_all()
            raise LauncherError(
                f"the homeserver did not answer within {args.timeout:g} s\n{tail}") from None
        except LauncherError:
            raise
        except BaseException:
            # Interrupted: leave no server behind that no state file points at.
            stop_all()
            raise
        if ready:
            break
        tail = log_tail(directory)
        stop_all()
        # Another process may have taken the port between probing and binding it.
        if "Address already in use" in tail and attempt < PORT_ATTEMPTS:
            continue
        raise LauncherError(f"the homeserver exited during start-up\n{tail}")

    state = {
        "base_url": base_url,
        "server_name": f"127.0.0.1:{port}",
        "registration_shared_secret": secret,
        "pid": process.pid,
        "dir": str(directory),
        "port": port,
        "smtp_port": smtp_port,
    }
    if oidc is not None and "oauth" in oidc:
        state["oauth"] = {
            "pid": provider.pid,
            "issuer": f"http://127.0.0.1:{oidc['port']}",
            "login": oidc["user"]["id"],
            "password": oidc["user"]["password"],
        }
    elif oidc is not None:
        state["oidc"] = {
            "pid": provider.pid,
            "issuer": f"http://127.0.0.1:{oidc['port']}",
            "idp_id": "oidc-" + OIDC_IDP_ID,
            "login": oidc["user"]["id"],
            "password": oidc["user"]["password"],
        }
    write_private(state_file, json.dumps(state, indent=2) + "\n")
    elapsed = time.monotonic() - started
    print(f"homeserver up at {base_url} in {elapsed:.2f} s (pid {process.pid}, {directory})")


def command_stop(args: argparse.Namespace) -> None:
    if stop_recorded_server(Path(args.state)):
        print("homeserver stopped")
    else:
        print("no homeserver to stop")


def registration_mac(secret: str, nonce: str, user: str, password: str, admin: bool) -> str:
    mac = hmac.new(secret.encode(), digestmod=hashlib.sha1)
    for part in (nonce, user, password):
        mac.update(part.encode())
        mac.update(b"\x00")
    mac.update(b"admin" if admin else b"notadmin")
    return mac.hexdigest()


def command_register(args: argparse.Namespace) -> None:
    state = require_state(Path(args.state))
    localpart = args.user or "user-" + secrets.token_hex(6)
    password = args.password or secrets.token_urlsafe(18)
    url = f"{state['base_url']}/_synapse/admin/v1/register"

    status, body = http_json("GET", url)
    if status != 200 or not isinstance(body, dict) or "nonce" not in body:
        raise LauncherError(f"registration nonce request failed: HTTP {status} {body}")
    nonce = body["nonce"]
    request = {
        "nonce": nonce,
        "username": localpart,
        "password": password,
        "admin": args.admin,
        "mac": registration_mac(
            state["registration_shared_secret"], nonce, localpart, password, args.admin),
    }
    status, body = http_json("POST", url, request)
    if status != 200 or not isinstance(body, dict):
        raise LauncherError(f"registering {localpart} failed: HTTP {status} {body}")
    print(json.dumps({
        "user_id": body["user_id"],
        "access_token": body["access_token"],
        "device_id": body.get("device_id"),
        "password": password,
        "localpart": localpart,
    }))


def parse_arguments(argv: list[str]) -> argparse.Namespace:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    commands = parser.add_subparsers(dest="command", required=True)

    start = commands.add_parser("start", help="start a fresh homeserver")
    start.add_argument("--state", required=True, help="where to write the state file")
    start.add_argument("--access-token-lifetime", type=int,
                       default=DEFAULT_ACCESS_TOKEN_LIFETIME_S, metavar="SECONDS",
                       help="lifetime of refreshable access tokens (default 300)")
    start.add_argument("--timeout", type=float, default=DEFAULT_START_TIMEOUT_S,
                       metavar="SECONDS", help="how long to wait for the server to answer")
    start.add_argument("--oauth", action="store_true",
                       help="delegate sign-in to a test OAuth 2.0 authorization server")
    start.add_argument("--oidc", action="store_true",
                       help="offer single sign-on through a test OpenID provider of its own")
    start.set_defaults(run=command_start)

    stop = commands.add_parser("stop", help="stop the homeserver and remove its files")
    stop.add_argument("--state", required=True)
    stop.set_defaults(run=command_stop)

    register = commands.add_parser("register", help="register a fresh user, print it as JSON")
    register.add_argument("--state", required=True)
    register.add_argument("--admin", action="store_true", help="make the user a server admin")
    register.add_argument("--user", help="localpart (random when not given)")
    register.add_argument("--password", help="password (random when not given)")
    register.set_defaults(run=command_register)

    args = parser.parse_args(argv)
    if args.command == "start" and args.access_token_lifetime <= 0:
        parser.error("--access-token-lifetime must be a positive number of seconds")
    return args


def main(argv: list[str]) -> int:
    args = parse_arguments(argv)
    try:
        args.run(args)
    except LauncherError as error:
        print(f"homeserver {args.command}: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
