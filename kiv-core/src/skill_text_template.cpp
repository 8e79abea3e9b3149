#include "skill_text_template.h"

namespace kiv::core::detail {

// The agent guide, 99 lines, "{KIV_CLI}" standing for the command.
const std::string_view kSkillTextTemplate = R"kiv(# Kiv

Local capture inbox. One markdown file per kiv. Never rename or move
files.

## Layout

`~/Documents/Kiv/` for notes. `KIV_VAULT` overrides it. Kiv does not copy a Drov folder.

- `YYYY-MM-DD-<6id>.md` — a kiv. State lives in frontmatter.
- `INDEX.md` — generated list. Do not edit.
- `SKILL.md` — this file.
- `attachments/<id>/` — images and drawings for that kiv. Older kivs may still include a recording.

## Frontmatter

```yaml
id: a1b2c3
section: ""
tags: []
pin: false
done: false
archived: false
source: ""
url: ""
page: ""
images: []
audio: []
created: 2026-08-15T00:00:00.000Z
updated: 2026-08-15T00:00:00.000Z
```

The body is the note. First line is the title.

`source` is the app, `cli`, `mcp`, `note` for a quick note, or `voice` for
speech. Captures from a browser also set `url` and `page`. A voice
kiv's body is the cleaned note, and `transcript` is what was said.
`cost` is that kiv's transcription plus cleanup spend in USD.
Older voice captures may set `audio` to a recording path. Drawings land
in `images`. Annotating an image adds a new png there and leaves the
original file in place.
`image_text` holds the text Kiv read from each image, by file name.
Do not edit it. Delete the key to have Kiv read the images again.
`due` is a reminder time in ISO 8601 UTC. The Kiv app shows the
kiv on screen when it passes, if the kiv is not done or archived.
`reminded` is the `due` value that was shown. Set a reminder with
`{KIV_CLI} due <id> <when>`, or remove both keys to clear it.

## CLI

The CLI is the `kiv` program itself. Kiv does not need to be running,
and commands open no window. There is no separate CLI install.

`{KIV_CLI} <command>`

That is the `kiv` executable next to the running Kiv. The vault
settings page can also link it as `~/.local/bin/kiv` for terminals.

```sh
{KIV_CLI} list
{KIV_CLI} search <query>
{KIV_CLI} add "text"
{KIV_CLI} done <id>
{KIV_CLI} archive <id>
{KIV_CLI} unarchive <id>
{KIV_CLI} tag <id> <tag>
{KIV_CLI} untag <id> <tag>
{KIV_CLI} section <id> [name]
{KIV_CLI} append <id> "text"
{KIV_CLI} due <id> [when]
{KIV_CLI} path <id>
{KIV_CLI} prompt <id> [id...]
{KIV_CLI} vault
{KIV_CLI} mcp
```

`mcp` runs an MCP server on stdio with tools to list, search, read,
add, append to, finish, archive, tag, file, and set reminders on
kivs. To add it:

```sh
claude mcp add --scope user kiv -- {KIV_CLI} mcp
codex mcp add kiv -- {KIV_CLI} mcp
```

`<when>` is `+30m`, `+2h`, `+3d`, `+1w`, `tomorrow`, `2026-11-20`,
`"2026-11-20 14:30"` (local time) or an ISO 8601 time. No `<when>`
clears the reminder. `add` takes `--due <when>` too.

`--vault <dir>` or `KIV_VAULT` overrides the folder. Otherwise the
CLI uses the vault path from Kiv settings, then
`~/Documents/Kiv`.

## Rules

- Prefer editing the `.md` body. Keep `id` and `filename` stable.
- To file a kiv, set `section` or `tags` — do not move the file.
- To drop it from the inbox, set `archived: true`.
- `INDEX.md` is rewritten by the app and the CLI after every write.
)kiv";

}  // namespace kiv::core::detail
