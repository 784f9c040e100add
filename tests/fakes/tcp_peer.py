#!/usr/bin/env python3
"""A TAVRIN module behind a serial server or a Modbus TCP gateway, for tests.

Written from the Modbus documents alone and sharing nothing with the tool, so
that the tool's network lines are checked against a second implementation.
Listens on 127.0.0.1, prints "listening PORT", serves clients one after the
other. Function 03 only: 0x0021 the hardware ID, 0x0028/0x0029 the channels'
temperatures in tenths; other registers give exception 02.

Quirks (--quirk, may repeat), for the framing tests:
  foreign   each answer is preceded by one with another transaction id
  pieces    each answer goes out a byte at a time
  short     each answer is preceded by one whose PDU is cut short
  silent    reads requests, never answers
  close     closes the connection after its first answer
  garble    RTU: each answer goes out with its CRC spoilt
  flood     from the connect until the first request, sends without pause
            (RTU: zero bytes; Modbus TCP: answers to another transaction),
            then stops and answers
--exception N answers every request with exception N.
"""

import argparse
import select
import socket
import struct
import sys
import threading
import time


def crc16(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def with_crc(frame):
    return frame + struct.pack("<H", crc16(frame))


class Module:
    def __init__(self, args):
        self.address = args.address
        self.exception = args.exception
        self.registers = {0x0021: args.id & 0xFFFF, 0x0028: args.temp1 & 0xFFFF, 0x0029: args.temp2 & 0xFFFF}

    def answer(self, unit, pdu):
        """The PDU answering `pdu`, or None when this unit is not ours."""
        if unit not in (0, self.address):
            return None
        function = pdu[0]
        if self.exception:
            return bytes([function | 0x80, self.exception])
        if function != 0x03 or len(pdu) != 5:
            return bytes([function | 0x80, 0x01])
        start, count = struct.unpack(">HH", pdu[1:5])
        if count < 1 or any((start + i) not in self.registers for i in range(count)):
            return bytes([0x83, 0x02])
        values = b"".join(struct.pack(">H", self.registers[start + i]) for i in range(count))
        return bytes([0x03, len(values)]) + values


def send(conn, data, quirks):
    if "pieces" in quirks:
        for i in range(len(data)):
            conn.sendall(data[i:i + 1])
            time.sleep(0.005)
    else:
        conn.sendall(data)


class Flood:
    """Sends `junk` over and over from a thread until stopped."""

    def __init__(self, conn, junk):
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self.run, args=(conn, junk * (65536 // len(junk))), daemon=True)
        self.thread.start()

    def run(self, conn, junk):
        while not self.stopped.is_set():
            try:
                if select.select([], [conn], [], 0.05)[1]:
                    conn.sendall(junk)  # whole, so that ADUs stay aligned
            except OSError:
                return

    def stop(self):
        self.stopped.set()
        self.thread.join()


def start_flood(conn, quirks, junk):
    return Flood(conn, junk) if "flood" in quirks else None


def stop_flood(flood):
    if flood:
        flood.stop()


def serve_rtu(conn, module, quirks):
    buffer = b""
    flood = start_flood(conn, quirks, bytes(64))
    while True:
        chunk = conn.recv(256)
        if not chunk:
            stop_flood(flood)
            return
        stop_flood(flood)
        flood = None
        buffer += chunk
        while len(buffer) >= 8:
            frame, buffer = buffer[:8], buffer[8:]
            if crc16(frame[:6]) != struct.unpack("<H", frame[6:8])[0]:
                buffer = b""  # lost the frame boundary: start again with the next write
                break
            if "silent" in quirks:
                continue
            pdu = module.answer(frame[0], frame[1:6])
            if pdu is None:
                continue
            answer = with_crc(bytes([module.address]) + pdu)
            if "garble" in quirks:
                answer = answer[:-1] + bytes([answer[-1] ^ 0xFF])
            send(conn, answer, quirks)
            if "close" in quirks:
                return


def serve_mbap(conn, module, quirks):
    buffer = b""
    flood = start_flood(conn, quirks, struct.pack(">HHHB", 0xF00D, 0, 5, module.address) + bytes([0x03, 0x02, 0x12, 0x34]))
    while True:
        chunk = conn.recv(256)
        if not chunk:
            stop_flood(flood)
            return
        stop_flood(flood)
        flood = None
        buffer += chunk
        while len(buffer) >= 7:
            transaction, protocol, length, unit = struct.unpack(">HHHB", buffer[:7])
            if protocol != 0 or not 2 <= length <= 254:
                return
            if len(buffer) < 6 + length:
                break
            pdu, buffer = buffer[7:6 + length], buffer[6 + length:]
            if "silent" in quirks:
                continue
            answer = module.answer(unit, pdu)
            if answer is None:
                continue
            adu = lambda t, p: struct.pack(">HHHB", t, 0, len(p) + 1, module.address) + p
            if "foreign" in quirks:
                send(conn, adu((transaction + 1000) & 0xFFFF, bytes([0x03, 0x02, 0x12, 0x34])), quirks)
            if "short" in quirks:
                send(conn, adu(transaction, answer[:-1]), quirks)
            send(conn, adu(transaction, answer), quirks)
            if "close" in quirks:
                return


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--modbus-tcp", action="store_true")
    parser.add_argument("--address", type=int, default=1)
    parser.add_argument("--id", type=int, default=48879)
    parser.add_argument("--temp1", type=int, default=235, help="tenths")
    parser.add_argument("--temp2", type=int, default=-12, help="tenths")
    parser.add_argument("--quirk", action="append", default=[])
    parser.add_argument("--exception", type=int, default=0)
    args = parser.parse_args()
    module = Module(args)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(4)
    print("listening", listener.getsockname()[1], flush=True)
    serve = serve_mbap if args.modbus_tcp else serve_rtu
    while True:
        conn, _ = listener.accept()
        with conn:
            conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            try:
                serve(conn, module, set(args.quirk))
            except (ConnectionError, OSError):
                pass


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(0)
