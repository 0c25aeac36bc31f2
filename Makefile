# The commands a newcomer needs: `make run`, `make play` and `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# make fuzz: a clang build with every library instrumented, each target run this long.
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60

# The compiler cache is shared by every checkout: paths under the checkout are hashed relative
# to it, and the working directory is left out of the key (it differs per checkout and only
# names the compile directory in the debug information).
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_DIR ?= $(HOME)/.cache/tolva-ccache
export CCACHE_NOHASHDIR ?= 1

.PHONY: deps configure build quiet-build test run play bench fuzz clean

deps:
	./scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The build's own lines go to $(BUILD_DIR)/run-build.log (shown only when the build fails);
# ARGS="..." passes options to the player.
ARGS ?=
quiet-build:
	@echo "Building (log: $(BUILD_DIR)/run-build.log) ..."
	@mkdir -p $(BUILD_DIR)
	@$(MAKE) --no-print-directory build > $(BUILD_DIR)/run-build.log 2>&1 || \
	  { tail -n 40 $(BUILD_DIR)/run-build.log; echo "The build failed: see $(BUILD_DIR)/run-build.log"; exit 1; }

run: quiet-build
	@./scripts/run-player $(BUILD_DIR) $(ARGS)

# The game in a window, with sound, keyboard, mouse and game controllers.
play: quiet-build
	@./scripts/run-player $(BUILD_DIR) --windowed $(ARGS)

bench: build
	@for b in $(BUILD_DIR)/bench/*; do [ -f "$$b" ] && [ -x "$$b" ] && "$$b"; done

# Not part of `make test`: it needs clang, and runs FUZZ_SECONDS per target, JOBS targets at a time.
fuzz:
	./scripts/install-deps fuzz
	cmake -S . -B $(FUZZ_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVA_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS)
	FUZZ_JOBS=$(JOBS) ./scripts/run-fuzz $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR)
