/** The slash commands: their table, how a typed text is recognised as one, and how their
 * arguments are read. Running them is `run_command.ts`. */

export interface CommandSpec {
  name: string;
  aliases: readonly string[];
  /** The usage line, shown after "Usage: " when arguments are missing. */
  usage: string;
  /** The key of the description under `timeline.commands`. */
  descriptionKey: string;
  requiresArgs: boolean;
}

function command(name: string, usage: string, requiresArgs: boolean, aliases: string[] = [], key = name): CommandSpec {
  return { name, aliases, usage, descriptionKey: `timeline.commands.${key}.description`, requiresArgs };
}

export const COMMANDS: readonly CommandSpec[] = [
  command('plain', '/plain <message>', true),
  command('me', '/me <message>', true),
  command('notice', '/notice <message>', true),
  command('join', '/join <room_alias>', true),
  command('join-voice', '/join-voice [room]', false, [], 'joinVoice'),
  command('call', '/call [room]', false),
  command('hangup', '/hangup', false),
  command('part', '/part', false, ['leave']),
  command('kick', '/kick <user> [reason]', true),
  command('ban', '/ban <user> [reason]', true),
  command('unban', '/unban <user>', true),
  command('invite', '/invite <user>', true),
  command('topic', '/topic <new_topic>', true),
  command('roomname', '/roomname <new_name>', true),
  command('nick', '/nick <display_name>', true),
  command('spoiler', '/spoiler ["reason"] <message>', true, ['cw', 'content-warning']),
];

export function findCommand(name: string): CommandSpec | undefined {
  const wanted = name.toLowerCase();
  return COMMANDS.find((spec) => spec.name === wanted || spec.aliases.includes(wanted));
}

export interface ParsedCommand {
  spec: CommandSpec;
  args: string;
}

const COMMAND_TEXT = /^\/([A-Za-z0-9_-]+)(?:\s+([\s\S]*))?$/;

/** The command a sent text names, or null when it is ordinary text (an unknown name too). */
export function parseSlashCommand(text: string): ParsedCommand | null {
  const found = COMMAND_TEXT.exec(text);
  if (!found) return null;
  const spec = findCommand(found[1]);
  return spec ? { spec, args: (found[2] ?? '').trim() } : null;
}

/** Commands whose name or an alias starts with the typed part. */
export function commandCandidates(partial: string): CommandSpec[] {
  const wanted = partial.toLowerCase();
  return COMMANDS.filter(
    (spec) => spec.name.startsWith(wanted) || spec.aliases.some((alias) => alias.startsWith(wanted)),
  );
}

/** A leading double-quoted reason split off a spoiler's text. */
export function parseSpoiler(args: string): { reason: string; message: string } {
  const found = /^"([^"]*)"\s+([\s\S]+)$/.exec(args);
  return found ? { reason: found[1], message: found[2] } : { reason: '', message: args };
}

/** The first word and the rest joined by single spaces (null when empty). */
export function splitUserAndReason(args: string): { user: string; reason: string | null } {
  const [user = '', ...rest] = args.split(/\s+/).filter(Boolean);
  return { user, reason: rest.length > 0 ? rest.join(' ') : null };
}

export interface CommandMember {
  userId: string;
  displayName?: string | null;
}

/** A user named in a command: a member by display name or id, else "@" + the name. */
export function resolveUserArgument(argument: string, members: readonly CommandMember[]): string {
  const name = argument.startsWith('@') ? argument.slice(1) : argument;
  const found = members.find(
    (member) =>
      (member.displayName || member.userId) === name || member.userId === argument || member.userId === `@${name}`,
  );
  return found ? found.userId : `@${name}`;
}

/** A spoiler's HTML: the message's HTML inside a span that names the reason. */
export function spoilerHtml(html: string, reason: string): string {
  return `<span data-mx-spoiler="${reason.replace(/&/g, '&amp;').replace(/"/g, '&quot;')}">${html}</span>`;
}
