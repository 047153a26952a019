# make editors: the grammar checked against its fixtures with
# vscode-tmgrammar-test, and the VS Code extension of editors/vscode/ packed
# with @vscode/vsce into build/editors/zopl-<version>.vsix. The npm packages,
# at the versions of the lock files, come from tests/setup.sh (tests/needs.txt).
# Included by the Makefile.
EDITORS_OUT = build/editors
EDITORS_TOOLS = build/editors-node/node_modules/.bin
EDITORS_EXTENSION = $(EDITORS_OUT)/vscode
EDITORS_VERSION = $(shell awk '/^project/ { print $$3 }' CMakeLists.txt)

.PHONY: editors editors-grammar

editors: editors-grammar
	@sh tests/setup.sh npm
	@node --check editors/vscode/extension.js
	@cp editors/vscode/extension.js editors/vscode/language-configuration.json \
		editors/vscode/README.md editors/vscode/.vscodeignore editors/zopl.tmLanguage.json LICENSE \
		$(EDITORS_EXTENSION)/
	@sed -i 's/"version": "[0-9.]*"/"version": "$(EDITORS_VERSION)"/' $(EDITORS_EXTENSION)/package.json
	@cd $(EDITORS_EXTENSION) && ../../editors-node/node_modules/.bin/vsce package --no-git-tag-version \
		--out ../zopl-$(EDITORS_VERSION).vsix > ../vsce.log 2>&1 || { cat ../vsce.log; exit 1; }
	@sh editors/tests/vsix_loads.sh $(EDITORS_OUT)/zopl-$(EDITORS_VERSION).vsix
	@ls -l $(EDITORS_OUT)/zopl-$(EDITORS_VERSION).vsix | awk '{ print $$9 ": " $$5 " bytes" }'

editors-grammar:
	@sh tests/setup.sh npm
	@$(EDITORS_TOOLS)/vscode-tmgrammar-test -g editors/zopl.tmLanguage.json 'editors/tests/*.zopl'
