"""The fit measurement's corpus: the examples, the golden cases, data files made by a seeded
generator and a crafted set with a few files per finding."""
import glob
import os
import random
import shutil

JAPANESE = ["夏の終わり", "帰り道", "夜のドライブ", "海辺の町", "雨の日曜日", "東京", "「さよなら」", "君と僕",
            "ラジオ", "第２集", "風の歌", "青い空", "思い出", "ありがとう", "星空（ライブ）", "春・夏・秋・冬",
            "ドライブ用テープ", "恋のメロディー", "旅立ちの日に、", "永遠に。", "カセット", "深夜放送",
            "Ａ面", "ＴＯＫＹＯ", "１９８９年", "〜ふたり〜", "『約束』", "君が好き！", "夢？"]
WORDS = ["Highway", "Star", "Radar", "Love", "Born", "to", "Run", "Summer", "Songs", "Vol.2", "Vol. 3", "Night",
         "Drive", "Blue", "Morning", "Coffee", "Break", "Rain", "Song", "Walking", "the", "of", "and", "in", "Office",
         "Waffle", "fifty", "Rock'n'Roll", "It's", "(Live)", "--", "-", "Take", "On", "Me", "Jump", "Wave",
         "A-side", "Mix", "1989", "No.1", "Part", "II", "WWW", "illi", "Mmm", "Ta", "AVAVA", "Yesterday", "Dolby",
         "``Quote''", "Don't", "Stop", "Believin'", "Sweet", "Child", "o'", "Mine", "Lullaby", "Final", "Countdown"]
CAPITALS = ["HIGHWAY STAR", "RADAR LOVE", "WE WILL ROCK YOU", "MMMBOP", "YMCA", "AC/DC LIVE", "GREATEST HITS"]
NR_TEXTS = ["B", "C", "Dolby B + HX Pro", "dbx", "OFF", "なし", "Dolby C", "B + HX Pro", "Dolby S NR"]
BIAS = ["NORMAL", "HIGH", "METAL", "CrO2 / High Position (Type II)", "ノーマル", "Type I"]
SOURCES = ["FM Tokyo", "CD", "LP", "NHK-FM Sunday Special Live Concert from Budokan 1989 (Part 2 of 3)",
           "エアチェック", "Radio", "友達のレコード", "Mixed sources -- CD, LP and FM radio in one long list"]


def latin_words(rng, count):
    words = [rng.choice(WORDS) for _ in range(count)]
    if rng.random() < 0.15:
        words[0] = rng.choice(CAPITALS)
    return " ".join(words)


PUNCTUATION = ".,:;!?'`-()[]/+=*@\"<>|"


def random_jis(rng):
    """Any character of JIS X 0208: symbols, kana, kanji."""
    while True:
        row = rng.choice([1, 1, 2, 3, 4, 4, 5, 5, 6, 7, 8] + list(range(16, 48)))
        cell = rng.randint(1, 94)
        try:
            return bytes([row + 0xA0, cell + 0xA0]).decode("euc_jp")
        except UnicodeDecodeError:
            continue


def random_characters(rng, length):
    """Letters, digits, punctuation and Japanese characters of every kind, mixed at random."""
    out = ""
    for _ in range(rng.randint(length, 4 * length)):
        r = rng.random()
        if r < 0.35:
            out += rng.choice("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
        elif r < 0.50:
            out += rng.choice(PUNCTUATION)
        elif r < 0.60:
            out += " "
        else:
            out += random_jis(rng)
    return out.strip() or "x"


def text(rng, length):
    kind = rng.random()
    if kind < 0.15:
        return random_characters(rng, length)
    if kind < 0.45:
        out = latin_words(rng, length)
    elif kind < 0.75:
        out = "".join(rng.choice(JAPANESE) for _ in range(max(1, length // 2)))
    else:
        out = rng.choice(JAPANESE) + rng.choice([" ", ""]) + latin_words(rng, max(1, length // 2))
        if rng.random() < 0.5:
            out += rng.choice(["", " "]) + rng.choice(JAPANESE)
    # Size changes inside a text, as users write them to make a long text fit.
    r = rng.random()
    if r < 0.06:
        out = "{\\tiny %s}" % out
    elif r < 0.10:
        out = "\\small " + out
    elif r < 0.13:
        words = out.split(" ")
        out = " ".join(words[:1] + ["{\\scriptsize " + " ".join(words[1:]) + "}"]) if len(words) > 1 else out
    elif r < 0.15:
        out = "{\\large %s}\\," % out
    # Font commands, which quarn's users write for bold and italic titles.
    r = rng.random()
    if r < 0.12:
        words = out.split(" ")
        i = rng.randrange(len(words))
        command = rng.choice(["\\textbf{%s}", "\\textit{%s}", "\\emph{%s}", "\\textsl{%s}", "\\texttt{%s}",
                              "\\textsf{%s}", "\\textsc{%s}", "{\\bf %s}", "{\\it %s}", "{\\em %s}", "{\\tt %s}",
                              "{\\bfseries\\itshape %s}", "\\textbf{\\textit{%s}}"])
        words[i] = command % words[i]
        out = " ".join(words)
    return out


def generated_file(rng):
    lines = []
    two = rng.random() < 0.35
    lines += ["*T", text(rng, rng.randint(1, 6))]
    lines += [text(rng, rng.randint(1, 5))] if two else ["*"]
    if rng.random() < 0.7:
        lines += ["*D", rng.choice(["1994.05.03", "2026.08.14", "1989年8月14日", "Sun 14 Aug 1989, 21:00-23:00",
                                    "Recorded live at the Budokan, Tokyo, on a rainy night in August 1989"])]
    if rng.random() < 0.6:
        lines += ["*I", rng.choice(BIAS)]
    if rng.random() < 0.8:
        lines += ["*N", rng.choice(NR_TEXTS)]
    if rng.random() < 0.6:
        lines += ["*S", rng.choice(SOURCES)]
    many = rng.random() < 0.2
    for side in "AB":
        count = rng.randint(20, 30) if many else rng.randint(1, 14)
        lines.append("*" + side)
        for _ in range(count):
            lines.append(text(rng, rng.choice([1, 2, 3, 4, 5, 6, 7, 9])))
        lines.append("*")
    lines.append("*P")
    lines.append(" n %d" % rng.choice([0, 1, 1, 1, 2]))
    lines.append(" s %d" % rng.choice([0, 1, 2, 3, 3, 3, 4, 4, 5, 6]))
    lines.append(" t %d" % rng.choice([3, 4, 5, 5, 6, 7, 8, 9]))
    lines.append(" a %d" % rng.choice([0, 1, 2, 2, 2, 3, 4, 5, 6]))
    lines.append(" c %d" % rng.choice([0, 0, 1, 2]))
    lines.append(" w %d" % rng.choice([40, 50, 57, 60, 70, 80, 80, 90]))
    lines.append(" h %s" % rng.choice(["5", "6", "8", "10", "12", "12", "14"]))
    lines.append("*")
    return lines


# A few files per finding, each showing one case.
CRAFTED = {
    "wide_capitals": ["*T", "HIGHWAY STAR - RADAR LOVE", "*", "*A", "HIGHWAY STAR - RADAR LOVE",
                      "HIGHWAY STAR RADAR LOVE", "WWWWWWWWWWWWWWW", "MMMMMMMMMMMMMMMMM", "*", "*P", " s 4", "*"],
    "narrow_letters": ["*A", "illiterate little lilies fill it ill", "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii",
                       "jiltjiltjiltjiltjiltjiltjiltjilt", "*", "*P", " s 3", "*"],
    "fullwidth_row": ["*A", "あいうえおかきくけこさしすせそたち", "あいうえおかきくけこさしすせそた",
                      "あいうえおかきくけこさしすせそ", "*", "*P", " s 3", "*"],
    "size_inside": ["*T", "{\\tiny A very long album title that is far too wide for the card at Huge}", "*",
                    "*A", "{\\tiny Take On Me -- the long twelve inch extended mix}", "\\tiny Summer Highway Songs",
                    "*", "*P", " t 9", " s 6", "*"],
    "seal_nr": ["*T", "Summer Highway Songs 1989 Vol.2", "*", "*N", "Dolby B + HX Pro", "*P", " a 4", " w 57", "*"],
    "seal_nr_fits": ["*T", "Summer Songs", "*", "*N", "Dolby B + HX Pro", "*P", " a 2", " w 80", "*"],
    "data_band_wide": ["*D", "Recorded live at the Budokan, Tokyo, on a rainy night in August 1989 from FM",
                       "*S", "NHK-FM Sunday Special Live Concert from the Budokan 1989 (Part 2 of 3) stereo", "*P",
                       " c 0", "*"],
    "rows30_japanese": ["*A"] + ["日本の歌その%d" % i for i in range(1, 31)] + ["*", "*P", " s 3", "*"],
    "rows30_tiny": ["*A"] + ["song %d" % i for i in range(1, 31)] + ["*", "*P", " s 0", "*"],
    "two_line_huge": ["*T", "夏の終わり", "帰り道", "*P", " t 9", " c 1", "*"],
    "two_line_small": ["*T", "Summer", "Songs", "*P", " t 3", " c 1", "*"],
    "dash_ligature": ["*A", "Take On Me -- Extended -- Mix -- Again -- and -- again --", "---------------------------",
                      "ffffffffffffffffffffffffffffffff", "*", "*P", " s 3", "*"],
    "kanji_latin": ["*A", "東京ABC大阪DEF名古屋GHI札幌JKL", "東京 ABC 大阪 DEF 名古屋 GHI", "「東京」、(大阪)。", "*", "*P",
                    " s 4", "*"],
    "specials": ["*T", "Rock & Roll", "*", "*A", "No. #1", "$5 song", "a_b", "x^2", "50~ cent", "*"],
    "braces": ["*A", "{open", "close}", "a}{b", "ends in \\", "*"],
    "katakana": ["*A", b"\xb1\xb2\xb3 song", "*"],
    "outside_jis": ["*A", b"\x87\x40 circled one", b"\xf0\x40 user", b"\xfa\x40 ibm", "*"],
    "ot1_symbols": ["*A", "A < B > C | D", "*"],
    "recommended_spellings": ["*T", "100\\char37 Pure Love Songs Forever", "*", "*A",
                              "Mon\\^{}ey \\~{} and $\\backslash$ back and forth again",
                              "$<$Intro$>$ $<$Outro$>$ $<$Live$>$ Version", "Side\\quad One\\qquad Two \\{ Bonus \\}",
                              "\\hspace{40mm}x", "Gap\\hspace*{1cm}Song \\hspace{2em}End", "*", "*P", " s 5", "*"],
    "undefined_command": ["*A", "C:\\DOS\\TAPE", "\\6 Songs", "*"],
    "lead_before_percent": ["*A", b"Song \x82% a comment", "*"],
    "lead_at_piece_end": ["*A", b"a" * 254 + b"\x82\xa0", "*"],
    "special_after_ff": ["*A", b"R\xff&B", "*"],
    "math_and_codes": ["*A", "$x^2$ and $a_b$", "^^41 text", "{a}{b}", "*"],
    "seal_too_wide": ["*T", "Summer", "*", "*P", " w 6000", "*"],
    "nr_on_seal_only": ["*N", "R&B", "*P", " c 2", "*"],
    "star_line_printed": ["*A", "One", "Two", "*", "*A", "*&first"],
    "percent_and_tab": ["*T", "100% Pure Love", "*", "*A", "Take\tOn Me", "01. Take On Me", "*"],
}


def encode(line):
    # Lines are Unicode text, or bytes where a case needs bytes that are no Shift-JIS text.
    return line if isinstance(line, bytes) else line.encode("shift_jis")


def write_lines(path, lines):
    with open(path, "wb") as f:
        f.write(b"".join(encode(line) + b"\r\n" for line in lines))


def write_corpus(scratch, root, generated, seed):
    files = []
    for folder, pattern, group in (("examples", "*.DAT", "example"), ("tests/golden", "*.dat", "golden")):
        for path in sorted(glob.glob(os.path.join(root, folder, pattern))):
            target = os.path.join(scratch, group + "_" + os.path.basename(path).lower())
            shutil.copyfile(path, target)
            files.append(target)
    for name, lines in CRAFTED.items():
        target = os.path.join(scratch, "crafted_%s.dat" % name)
        write_lines(target, lines)
        files.append(target)
    rng = random.Random(seed)
    for i in range(generated):
        target = os.path.join(scratch, "generated_%03d.dat" % i)
        write_lines(target, generated_file(rng))
        files.append(target)
    return files


def describe(files):
    groups = {}
    for path in files:
        group = os.path.basename(path).split("_")[0]
        groups[group] = groups.get(group, 0) + 1
    return ", ".join("%d %s" % (count, group) for group, count in groups.items())
