# The two commands of README.md, and the helpers behind them.
# build/, or where the checkout lies below a folder other users can change, a folder of the
# user's cache that build/ links to (scripts/build-folder.sh).
BUILD ?= $(shell scripts/build-folder.sh)
FUZZ_BUILD ?= build-fuzz
# The sanitizer builds of `make test-sanitizers`, beside the main one.
ASAN_BUILD ?= $(BUILD)-asan-ubsan
TSAN_BUILD ?= $(BUILD)-tsan
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 5
JOBS ?= $(shell nproc)
DEMO_PORT ?= 18631

.PHONY: deps configure build build-program test test-sanitizers check-format check-tidy \
	test-desktops run bench fuzz fuzz-build fuzz-smoke package package-check clean

deps:
	@scripts/deps.sh

# The "dev" preset of CMakePresets.json (warnings are errors), in $(BUILD); a folder configured
# otherwise before is configured again with it.
configure: deps
	@grep -qs '^CMAKE_COMPILE_WARNING_AS_ERROR:[A-Z]*=ON' $(BUILD)/CMakeCache.txt && \
		test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) --preset dev

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Every test: unit, widget (offscreen) and desktop tests, the last inside a private X session;
# as root in a network namespace of its own, so the program's fixed ports are the tests' alone.
# The fuzz target is built and run briefly first, so that a broken fuzz build fails here too;
# so are the format and clang-tidy checks.
test: check-format build fuzz-smoke check-tidy
	cd $(BUILD) && $(CURDIR)/scripts/private-network.sh $(CURDIR)/scripts/xsession.sh ctest -j $(JOBS) --output-on-failure --timeout 600

# The program's quit path on the heavier desktops (KDE Plasma, also with a screen reader on,
# Xfce, MATE, GNOME Shell, Cinnamon), each in a session of its own; installs them first
# (scripts/deps.sh --desktops) and prints the matrix README shows. Not part of "test".
test-desktops: build
	scripts/deps.sh --desktops
	scripts/private-network.sh python3 scripts/desktop_matrix.py $(BUILD)

# The unit and service tests under AddressSanitizer and UBSan, and the threaded ones (the TCP
# server, the servers' lifecycle) under ThreadSanitizer, each in a build of its own (the
# "asan-ubsan" and "tsan" presets); any finding fails them. Not part of "test".
test-sanitizers: deps
	@test -f $(ASAN_BUILD)/build.ninja || cmake -S . -B $(ASAN_BUILD) --preset asan-ubsan
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target unit_tests
	cd $(ASAN_BUILD) && ctest -L unit -E '^Scripts\.' -j $(JOBS) --output-on-failure --timeout 600
	@test -f $(TSAN_BUILD)/build.ninja || cmake -S . -B $(TSAN_BUILD) --preset tsan
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target tcp_test localserver_lifecycle_test
	cd $(TSAN_BUILD) && ctest -L unit -E '^Scripts\.' -j $(JOBS) --output-on-failure --timeout 600

# Every C++ file as .clang-format lays it out.
check-format: deps
	@scripts/check-format.sh

# The checks of .clang-tidy over the sources of the build, each file again only once it changed.
check-tidy: build
	@scripts/check-tidy.py $(BUILD) $(JOBS)

# Every benchmark program, one after the other, inside a private X session; each prints its
# figures and fails when it misses a target. Chromium is installed first for the figures held
# against its app mode; where it cannot be had they are skipped.
bench: build
	@scripts/deps.sh --bench || echo "Chromium could not be installed: its figures are skipped"
	@bench/run.sh $(BUILD)/benchmarks

# The program alone, without the tests and benchmarks; the demo site is a script.
build-program: configure
	cmake --build $(BUILD) -j $(JOBS) --target korvalin

# In a network of its own as the tests are, where the display allows (see scripts/run-demo.sh).
run: build-program
	@scripts/run-demo.sh $(BUILD)/bin/korvalin $(DEMO_PORT)

# The command protocol under libFuzzer with AddressSanitizer and UBSan, in a build of its own,
# for $(FUZZ_SECONDS) s. New inputs it finds are kept in $(FUZZ_BUILD)/corpus.
fuzz: deps fuzz-build
	mkdir -p $(FUZZ_BUILD)/corpus
	$(FUZZ_BUILD)/command_protocol_fuzzer -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
		-dict=fuzz/protocol.dict $(FUZZ_BUILD)/corpus fuzz/seeds

# The fuzz target alone, configured once with clang++.
fuzz-build:
	@test -f $(FUZZ_BUILD)/build.ninja || \
		cmake -S fuzz -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# The short run of `make test`: $(FUZZ_SMOKE_SECONDS) s from the seeds alone, into a corpus
# folder made anew each time; any finding fails it.
fuzz-smoke: configure fuzz-build
	rm -rf $(FUZZ_BUILD)/smoke-corpus && mkdir -p $(FUZZ_BUILD)/smoke-corpus
	$(FUZZ_BUILD)/command_protocol_fuzzer -max_total_time=$(FUZZ_SMOKE_SECONDS) \
		-print_final_stats=1 -dict=fuzz/protocol.dict $(FUZZ_BUILD)/smoke-corpus fuzz/seeds

# The Debian package, $(BUILD)/korvalin_<version>_<arch>.deb, made by CPack.
package: build
	cd $(BUILD) && cpack -G DEB

# Installs the package on this machine with apt-get, starts it from its menu entry in a private
# X session, closes it and removes the package again; needs root, so not part of `make test`.
package-check: build
	@scripts/check-package.sh $(BUILD)

clean:
	rm -rf $(BUILD) build $(FUZZ_BUILD) $(ASAN_BUILD) $(TSAN_BUILD)
