# The two commands of README.md, and the helpers behind them.
BUILD ?= build
JOBS ?= $(shell nproc)
DEMO_PORT ?= 18631

.PHONY: deps configure build test run bench fuzz clean

deps:
	@scripts/deps.sh

configure: deps
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Every test: unit, widget (offscreen) and desktop tests, the last inside a private X session.
test: build
	cd $(BUILD) && ../scripts/xsession.sh ctest -j $(JOBS) --output-on-failure --timeout 600

run: build
	@scripts/run-demo.sh $(BUILD)/bin/korvalin $(DEMO_PORT)

clean:
	rm -rf $(BUILD)
