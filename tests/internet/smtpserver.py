"""A loopback SMTP server for the e-mail tests (aiosmtpd).

Listens on 127.0.0.1 on a free port and prints "PORT <n>" when ready. Each accepted message is
written to OUTDIR as a JSON file: envelope, headers, text body, attachments (base64), whether
the session was encrypted and who logged in.

  smtpserver.py OUTDIR [--tls CERT KEY] [--require-tls] [--auth USER PASSWORD]
                       [--refuse ADDRESS]
"""
import argparse
import asyncio
import base64
import email
import email.policy
import json
import os
import socket
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Handler:
    def __init__(self, outdir, refuse):
        self.outdir = outdir
        self.refuse = refuse
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in self.refuse:
            return "550 5.1.1 No such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        message = email.message_from_bytes(envelope.content, policy=email.policy.default)
        body = None
        attachments = []
        for part in message.walk():
            if part.is_multipart():
                continue
            if part.get_filename():
                attachments.append({
                    "filename": part.get_filename(),
                    "content_type": part.get_content_type(),
                    "data": base64.b64encode(part.get_payload(decode=True)).decode(),
                })
            elif body is None and part.get_content_type() == "text/plain":
                body = part.get_payload(decode=True).decode(part.get_content_charset() or "utf-8")
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "subject": message["Subject"],
            "from": message["From"],
            "to": message["To"],
            "date": message["Date"],
            "body": body,
            "attachments": attachments,
            "tls": session.ssl is not None,
            "login": getattr(session, "scrapwell_login", None),
        }
        self.count += 1
        path = os.path.join(self.outdir, "message%d.json" % self.count)
        with open(path + ".part", "w") as f:
            json.dump(record, f)
        os.rename(path + ".part", path)
        return "250 Message accepted for delivery"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("outdir")
    parser.add_argument("--tls", nargs=2)
    parser.add_argument("--require-tls", action="store_true")
    parser.add_argument("--auth", nargs=2)
    parser.add_argument("--refuse", action="append", default=[])
    args = parser.parse_args()

    context = None
    if args.tls:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.tls[0], args.tls[1])

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login.decode() == args.auth[0]
              and auth_data.password.decode() == args.auth[1])
        if ok:
            session.scrapwell_login = auth_data.login.decode()
        return AuthResult(success=ok)

    handler = Handler(args.outdir, set(args.refuse))

    def factory():
        kwargs = {"hostname": "localhost"}
        if context:
            kwargs["tls_context"] = context
            kwargs["require_starttls"] = args.require_tls
        if args.auth:
            kwargs["authenticator"] = authenticator
            kwargs["auth_required"] = True
            kwargs["auth_require_tls"] = True
        return SMTP(handler, **kwargs)

    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", 0))
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(factory, sock=sock))
    print("PORT %d" % sock.getsockname()[1], flush=True)
    # The test ends the server by closing its input.
    loop.add_reader(sys.stdin.fileno(), lambda: loop.stop() if not os.read(0, 1) else None)
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == "__main__":
    main()
