# The two commands: `make play` and `make test`. Both first install what this
# machine lacks (scripts/setup), then build with CMake and Ninja.
ARGS ?=
FUZZ_SECONDS ?= 60
SOAK_FRAMES ?= 1000000

.PHONY: setup play build release-game install deb test check bench soak fuzz pictures-sheet format \
        clean web web-play web-pictures
PREFIX ?= /usr/local

setup:
	@scripts/setup

build: setup
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target escadrille pictures

# The game runs in play/, which holds its pictures and its score file.
play: build
	@cd play && ../build/release/escadrille $(ARGS)

# The release build's game verifies the recorded demos too.
release-game: setup
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target escadrille

# The game, its pictures, manual page, desktop entry, AppStream metadata and
# icon under $(PREFIX) (DESTDIR= is honoured as usual).
install: setup
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target escadrille pictures icon
	@cmake --install build/release --prefix $(PREFIX)

# build/package/escadrille_VERSION_ARCH.deb, for `apt install ./escadrille_*.deb`,
# checked by lintian.
deb: setup
	@cmake --preset package >/dev/null
	@cmake --build --preset package
	@cpack --preset package >/dev/null
	@lintian --fail-on error,warning build/package/escadrille_*.deb
	@ls build/package/escadrille_*.deb

# Every test: the unit tests, the whole game headless, the demos, the game in
# a real window under a virtual display, and the package installed and removed
# (made first); then the browser build's: the page in headless Chromium, the
# headless tests as wasm under node and the demos verified by the page's own
# module.
test: release-game deb web
	@cmake --preset test >/dev/null
	@cmake --build --preset test
	@ctest --preset test
	@cmake --build --preset web
	@ctest --preset web

# The pictures the page packs: drawn by the native tool into play/.
web-pictures: setup
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target pictures

# The game in a browser: build/web/site holds index.html, page.js,
# escadrille.js, escadrille.wasm and escadrille.data, which any static web
# server serves as they are.
web: web-pictures
	@cmake --preset web >/dev/null
	@cmake --build --preset web --target escadrille
	@echo "The page is in build/web/site/"

WEB_PORT ?= 8000
web-play: web
	@echo "Escadrille in the browser: http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C stops the server)"
	@python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory build/web/site

# Every test but those in a real window, for the edit-compile-test loop.
check: release-game
	@cmake --preset test >/dev/null
	@cmake --build --preset test
	@ctest --preset check

bench: setup
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target benchmarks
	@build/release/bench/escadrille_bench

# Random play for a million frames in the sanitizer build, where a stray write
# or an overflow stops it at once; prints what it saw and the frames per second.
soak: setup
	@cmake --preset test >/dev/null
	@cmake --build --preset test --target gameplay_soak_test
	@ESCADRILLE_SOAK_FRAMES=$(SOAK_FRAMES) build/test/tests/gameplay_soak_test

fuzz: setup
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz --target fuzz_pcx fuzz_demo fuzz_packet
	@mkdir -p fuzz-corpus/pcx fuzz-corpus/demo fuzz-corpus/packet
	@build/fuzz/tests/fuzz_pcx -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 \
	  fuzz-corpus/pcx tests/fuzz/pcx-seeds
	@build/fuzz/tests/fuzz_demo -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 \
	  fuzz-corpus/demo tests/fuzz/demo-seeds
	@build/fuzz/tests/fuzz_packet -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 \
	  fuzz-corpus/packet tests/fuzz/packet-seeds

pictures-sheet: build
	@cmake --build --preset release --target pictures-sheet

format:
	@clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	@rm -rf build
