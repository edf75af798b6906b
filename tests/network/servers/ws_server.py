#!/usr/bin/python3
"""Loopback WebSocket server for the network tests.

Prints "PORT <n>" once listening on 127.0.0.1, then serves until killed.
Default mode (python3-websockets) echoes every message with its type, and
obeys a few text commands:
  "cmd:close"   closes the connection with status 1000
  "cmd:big N"   sends a binary message of N bytes
  "cmd:split"   sends "ab", "cd", "ef" as one fragmented text message
For every connection it prints "HELLO host=<Host> origin=<Origin>
protocol=<Sec-WebSocket-Protocol>" and, when it ends, "CLOSE <code>".

--raw: a hand-written server that completes the handshake and prints
"FRAME fin=<0|1> op=<opcode> len=<n>" for every frame it receives, so a
test can see how the client fragments its messages.
"""
import argparse
import asyncio
import base64
import hashlib
import socket
import ssl
import sys
import threading


def say(text):
    print(text, flush=True)


async def handler(ws, path=None):
    h = ws.request_headers
    say("HELLO host=%s origin=%s protocol=%s" % (h.get("Host"), h.get("Origin"), h.get("Sec-WebSocket-Protocol")))
    try:
        async for message in ws:
            if isinstance(message, str) and message.startswith("cmd:"):
                cmd = message[4:].split()
                if cmd[0] == "close":
                    await ws.close(1000, "bye")
                elif cmd[0] == "big":
                    await ws.send(b"y" * int(cmd[1]))
                elif cmd[0] == "split":
                    await ws.send(iter(["ab", "cd", "ef"]))
                continue
            await ws.send(message)
    except Exception:
        pass
    say("CLOSE %s" % ws.close_code)


async def serve(ctx):
    import websockets

    server = await websockets.serve(
        handler, "127.0.0.1", 0, subprotocols=["default-protocol", "chat"], max_size=None, ssl=ctx,
        compression=None)
    say("PORT %d" % server.sockets[0].getsockname()[1])
    await asyncio.Future()


def raw_client(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            return
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    key = None
    for line in head.split(b"\r\n"):
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"sec-websocket-key":
            key = value.strip()
    accept = base64.b64encode(hashlib.sha1(key + b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11").digest())
    conn.sendall(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 b"Sec-WebSocket-Protocol: default-protocol\r\n"
                 b"Sec-WebSocket-Accept: " + accept + b"\r\n\r\n")
    buf = rest

    def need(n):
        nonlocal buf
        while len(buf) < n:
            chunk = conn.recv(65536)
            if not chunk:
                raise EOFError
            buf += chunk

    try:
        while True:
            need(2)
            fin, op = buf[0] >> 7, buf[0] & 15
            masked, n = buf[1] >> 7, buf[1] & 127
            pos = 2
            if n == 126:
                need(4)
                n = int.from_bytes(buf[2:4], "big")
                pos = 4
            elif n == 127:
                need(10)
                n = int.from_bytes(buf[2:10], "big")
                pos = 10
            pos += 4 if masked else 0
            need(pos + n)
            say("FRAME fin=%d op=%d len=%d" % (fin, op, n))
            buf = buf[pos + n:]
            if op == 8:
                return
    except (EOFError, OSError):
        return
    finally:
        conn.close()


def serve_raw():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(8)
    say("PORT %d" % s.getsockname()[1])
    while True:
        conn, _ = s.accept()
        threading.Thread(target=raw_client, args=(conn,), daemon=True).start()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--raw", action="store_true")
    args = parser.parse_args()
    if args.raw:
        serve_raw()
        return
    ctx = None
    if args.tls:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(args.tls[0], args.tls[1])
    asyncio.run(serve(ctx))


if __name__ == "__main__":
    main()
