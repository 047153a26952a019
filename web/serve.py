#!/usr/bin/env python3
"""The built playground served on this machine only: serve.py FOLDER PORT.

Each file goes out gzip-compressed, from the FILE.gz beside it that make
playground makes, to a browser that takes gzip; as it is to any other, or
when its FILE.gz is older than it. Port 0
picks a free one. The first line written names the address.
"""
import http.server
import os
import sys


class PlaygroundHandler(http.server.SimpleHTTPRequestHandler):
    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split("?")[0].endswith("/"):
            path = os.path.join(path, "index.html")
        compressed = path + ".gz"
        takes_gzip = "gzip" in self.headers.get("Accept-Encoding", "")
        # A compressed copy older than its file is not the file.
        fresh = (os.path.isfile(path) and os.path.isfile(compressed)
                 and os.path.getmtime(compressed) >= os.path.getmtime(path))
        if not (takes_gzip and fresh):
            return super().send_head()
        body = open(compressed, "rb")
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(os.fstat(body.fileno()).st_size))
        self.send_header("Vary", "Accept-Encoding")
        self.end_headers()
        return body

    def log_message(self, format, *args):
        pass


def main():
    folder, port = sys.argv[1], int(sys.argv[2])
    handler = lambda *args, **kwargs: PlaygroundHandler(*args, directory=folder, **kwargs)
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        print(f"the playground: http://127.0.0.1:{server.server_address[1]}/ (Ctrl+C ends it)", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
