// The screens that lend a dialog (or themselves) to other screens, and what each lends.
import { lendDialogs } from '../registry/lentDialogs';

lendDialogs({
  contactForm: () => import('./contacts/ContactForm').then((m) => m.ContactForm),
  productForm: () => import('./products/ProductForm').then((m) => m.ProductForm),
  documentFormDialog: () => import('./documents/DocumentForm').then((m) => m.DocumentFormDialog),
  financialCalendar: () => import('./calendar/FinancialCalendarPage').then((m) => m.FinancialCalendarPage),
});
