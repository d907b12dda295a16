"""The tips video's slides: every text is measured as drawn and must stay inside the frame."""

import importlib.machinery
import importlib.util
import pathlib
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "make-assets"
loader = importlib.machinery.SourceFileLoader("make_assets", str(SCRIPT))
ma = importlib.util.module_from_spec(importlib.util.spec_from_loader("make_assets", loader))
loader.exec_module(ma)

PICTURES = {n: d for n, d in ma.build()["assets"].items() if n.endswith(".svg")}


def hand_slide(*texts):
    """A slide of the video's size with the given <text> elements over its background."""
    w, h = ma.VIDEO_SIZE
    return ma.svg(w, h, "prueba", [f'<rect width="{w}" height="{h}" fill="#0d47a1"/>',
                                   ma.inner_svg(PICTURES["plancha.svg"], 40, 90, 180),
                                   *texts])


class Slides(unittest.TestCase):
    def test_the_videos_slides_keep_every_text_inside_the_margins(self):
        self.assertEqual(ma.check_slides(PICTURES), [])

    def test_hand_made_slides_are_judged_by_their_ink(self):
        title = '<text x="250" y="150" font-family="sans-serif" font-size="34" font-weight="bold" fill="#fff">{}</text>'
        line = '<text x="250" y="{}" font-family="sans-serif" font-size="26" fill="#fff">Bebe agua</text>'
        cases = [
            # (what, texts, a word every problem found must name; None: no problem)
            ("a title as the first slide drew it, on one line", [title.format("Calienta antes de empezar")],
             "Calienta antes de empezar"),
            ("a short title", [title.format("Bebe agua")], None),
            ("a line under the title", [title.format("Bebe agua"), line.format(200)], None),
            ("a line over the title", [title.format("Bebe agua"), line.format(150)], "runs into"),
            ("a line too low", [line.format(352)], "margin"),
            ("a text on the picture", [line.format(150).replace('x="250"', 'x="120"')], "picture"),
        ]
        for what, texts, named in cases:
            with self.subTest(what):
                problems = ma.slide_problems(hand_slide(*texts))
                if named is None:
                    self.assertEqual(problems, [])
                else:
                    self.assertTrue(problems)
                    self.assertTrue(all(named in p for p in problems), problems)

    def test_a_title_is_laid_out_to_fit_or_refused(self):
        for title, lines in [("Bebe agua", 1), ("Calienta antes de empezar", 2),
                             ("Estiramientos de brazos, tronco y piernas al despertar", 2),
                             ("Calentamiento", 1)]:
            with self.subTest(title):
                data = ma.slide(PICTURES, 0, ("plancha", title, "Antes, durante y después.", ""))
                self.assertEqual(ma.slide_problems(data), [])
                self.assertEqual(data.decode().count('font-weight="bold"'), lines)
        for title in ["Supercalifragilisticoespialidosamente", " ".join(["Calienta antes"] * 6)]:
            with self.subTest(title), self.assertRaises(SystemExit) as refused:
                ma.slide(PICTURES, 0, ("plancha", title, "Bebe agua.", ""))
            self.assertIn(title, str(refused.exception))


if __name__ == "__main__":
    unittest.main()
